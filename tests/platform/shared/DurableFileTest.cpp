// Durable writes: the target is either the old or the whole new file, and no temporary
// file outlives the write.
#include <gtest/gtest.h>

#include <filesystem>

#include "PlatformTestSupport.h"
#include "platform/DurableFile.h"

using namespace platformtest;
namespace fs = std::filesystem;

namespace {

std::size_t EntryCount(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

}  // namespace

TEST(DurableFile, CommitReplacesTheTargetWhole) {
    ScratchDir dir;
    const std::string target = dir / "下载 list.xml";
    ASSERT_FALSE(qv::platform::WriteFileDurably(target, "first"));
    EXPECT_EQ(ReadText(target), "first");

    qv::platform::CDurableFile file;
    ASSERT_FALSE(file.Open(target));
    EXPECT_TRUE(file.IsOpen());
    ASSERT_FALSE(file.Write("sec", 3));
    EXPECT_EQ(ReadText(target), "first");  // nothing shows before the commit
    ASSERT_FALSE(file.Write("ond", 3));
    ASSERT_FALSE(file.Commit());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadText(target), "second");
    EXPECT_EQ(EntryCount(dir.path()), 1u);
    EXPECT_EQ(file.Write("more", 4), std::errc::bad_file_descriptor);
    EXPECT_EQ(file.Commit(), std::errc::bad_file_descriptor);
}

TEST(DurableFile, WithoutCommitTheTargetStaysAsItWas) {
    ScratchDir dir;
    const std::string target = dir / "conf.ini";
    WriteText(target, "old");
    {
        qv::platform::CDurableFile file;
        ASSERT_FALSE(file.Open(target));
        ASSERT_FALSE(file.Write("new", 3));
    }  // destroyed without Commit
    EXPECT_EQ(ReadText(target), "old");
    qv::platform::CDurableFile file;
    ASSERT_FALSE(file.Open(target));
    ASSERT_FALSE(file.Write("new", 3));
    file.Discard();
    EXPECT_EQ(ReadText(target), "old");
    EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(DurableFile, MissingFolderFailsAndLeavesNothing) {
    ScratchDir dir;
    const std::string target = dir / "missing/download.xml";
    EXPECT_EQ(qv::platform::WriteFileDurably(target, "data"), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(Exists(target));
    EXPECT_EQ(EntryCount(dir.path()), 0u);
}
