// Durable writes: the target is either the old or the whole new file, no temporary file
// outlives the write, a copy is whole, and a rename never overwrites.
#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "PlatformTestSupport.h"
#include "platform/DurableFile.h"

using namespace platformtest;
namespace fs = std::filesystem;

namespace {

// Counts only the entries directly inside dir, so a stray temporary file beside the target shows
// up.
std::size_t EntryCount(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

}  // namespace

TEST(DurableFile, CommitReplacesTheTargetWhole) {
    ScratchDir dir;
    // A non-ASCII name with a space, so the write must pass UTF-8 paths through.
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
    // One entry: the temporary file became the target and none is left beside it.
    EXPECT_EQ(EntryCount(dir.path()), 1u);
    // Commit closes the object, so a later Write or Commit reports bad_file_descriptor.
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
    // Discard drops the pending data just as destruction did, and the single entry shows neither
    // way leaves its temporary file.
    file.Discard();
    EXPECT_EQ(ReadText(target), "old");
    EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(DurableFile, NameOfFullLengthStillGetsItsTemporaryFile) {
    ScratchDir dir;
    std::string name;
    while (name.size() + 3 <= 255) name += "书";  // 3 bytes of UTF-8, one UTF-16 unit
    // The loop stops at 85 characters, exactly 255 bytes, so any name built from this one for the
    // temporary file is longer; the write must still succeed and leave a single entry.
    ASSERT_FALSE(qv::platform::WriteFileDurably(dir / name, "whole"));
    EXPECT_EQ(ReadText(dir / name), "whole");
    EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(DurableFile, MissingFolderFailsAndLeavesNothing) {
    ScratchDir dir;
    const std::string target = dir / "missing/download.xml";
    EXPECT_EQ(qv::platform::WriteFileDurably(target, "data"), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(Exists(target));
    // Zero entries: the failed write made neither the folder nor a temporary file.
    EXPECT_EQ(EntryCount(dir.path()), 0u);
}

TEST(DurableFile, CopyKeepsContentAndRightsAndReplacesAnOlderCopy) {
    ScratchDir dir;
    std::string data(200000, '\0');
    // Truncating i * 7 to char cycles through all byte values, zeros included; i = 37 gives 259,
    // stored as 3.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    WriteText(dir / "书.pdf", data);
    WriteText(dir / "copy.pdf", "an older, longer copy that must not show through at the end of the new one");
#ifndef _WIN32
    // Mode 0640 on the source, so the copy can be checked for those rights rather than the
    // defaults of a new file.
    fs::permissions(PathOf(dir / "书.pdf"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    ASSERT_FALSE(qv::platform::CopyFileDurably(dir / "书.pdf", dir / "copy.pdf"));
    EXPECT_EQ(ReadText(dir / "copy.pdf"), data);
#ifndef _WIN32
    // Masking with perms::all keeps only the rwx bits for the comparison.
    EXPECT_EQ(fs::status(PathOf(dir / "copy.pdf")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    // A missing source fails with no_such_file_or_directory and creates no destination.
    EXPECT_EQ(qv::platform::CopyFileDurably(dir / "missing.pdf", dir / "copy2.pdf"),
              std::errc::no_such_file_or_directory);
    EXPECT_FALSE(Exists(dir / "copy2.pdf"));
}

TEST(DurableFile, RenameNoReplaceMovesFilesAndFoldersButNeverOverwrites) {
    ScratchDir dir;
    WriteText(dir / "a.epub", "a");
    WriteText(dir / "b.epub", "b");
    fs::create_directory(PathOf(dir / "书 folder"));
    WriteText(dir / "书 folder/inside.txt", "in");

    ASSERT_FALSE(qv::platform::RenameNoReplace(dir / "a.epub", dir / "moved.epub"));
    EXPECT_FALSE(Exists(dir / "a.epub"));
    EXPECT_EQ(ReadText(dir / "moved.epub"), "a");

    // Folders move too, with their contents, under non-ASCII names.
    ASSERT_FALSE(qv::platform::RenameNoReplace(dir / "书 folder", dir / "书 folder.part"));
    EXPECT_EQ(ReadText(dir / "书 folder.part/inside.txt"), "in");

    // An existing target gives file_exists, and both files keep their contents.
    EXPECT_EQ(qv::platform::RenameNoReplace(dir / "moved.epub", dir / "b.epub"), std::errc::file_exists);
    EXPECT_EQ(ReadText(dir / "b.epub"), "b");
    EXPECT_EQ(ReadText(dir / "moved.epub"), "a");
    EXPECT_EQ(qv::platform::RenameNoReplace(dir / "missing.epub", dir / "c.epub"),
              std::errc::no_such_file_or_directory);
}

#ifndef _WIN32
namespace {

// Sets the process's umask for as long as it lives.
class UmaskGuard {
public:
    // umask returns the previous mask; it is kept so the destructor can put it back.
    explicit UmaskGuard(mode_t mask) : m_old(::umask(mask)) {}
    ~UmaskGuard() { ::umask(m_old); }
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;

private:
    mode_t m_old;
};

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    // Masking with 07777 keeps the permission and special bits; a failed stat gives 0, which
    // equals none of the expected modes.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
}

}  // namespace

// A new file honours the user's umask, as documents do; a mode asked for holds exactly.
TEST(DurableFile, NewFilesTakeTheUmaskOrTheModeAskedFor) {
    ScratchDir dir;
    // Mask 027 makes a default file 0666 & ~027 = 0640, and mask 0 leaves it 0666;
    // kPrivateFileMode must give 0600 under both.
    for (const mode_t mask : {mode_t{027}, mode_t{0}}) {
        UmaskGuard guard(mask);
        const std::string doc = dir / ("doc" + std::to_string(mask));
        const std::string own = dir / ("own" + std::to_string(mask));
        ASSERT_FALSE(qv::platform::WriteFileDurably(doc, "x"));
        ASSERT_FALSE(qv::platform::WriteFileDurably(own, "x", qv::platform::kPrivateFileMode));
        EXPECT_EQ(ModeOf(doc), 0666u & ~static_cast<unsigned>(mask));
        EXPECT_EQ(ModeOf(own), 0600u);
    }
}
#endif
