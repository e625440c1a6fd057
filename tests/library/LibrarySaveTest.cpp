// A library change that cannot be written: the old file stays whole, the failure handler
// hears of it once per streak with the file and the reason, and the change stays in
// memory so the next save that works writes it.
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "LibraryFixture.h"
#include "library/LibraryWriter.h"

namespace fs = std::filesystem;

namespace {

int FilesIn(const std::string& folder) {
    return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

TEST_F(LibraryTest, FailedSavesAreToldOnceAndKeepTheChanges) {
    std::vector<std::pair<std::string, std::string>> told;
    lib.SetSaveFailureHandler(
        [&](const std::string& file, const std::string& reason) { told.emplace_back(file, reason); });
    lib.AddTaskRecord("t1", save + "torrent/t1.torrent", "书一", "101", "作者", "小说传记", TaskFigures{});
    const std::string before = FileText();
    const int files = FilesIn(dir.path());
    {
        ReadOnlyFolder readOnly(dir.path());
        if (!readOnly.ok) GTEST_SKIP() << "this file system cannot refuse root";
        // Through a record operation, a keyed-list helper and a direct save: one streak.
        lib.SaveTaskState("t1", 50, TaskState::Stopped);
        lib.SetFileBookmark("/b/a.pdf", "7", 1);
        EXPECT_EQ(lib.Save(), 0);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].first, path);
        EXPECT_EQ(told[0].second, "没有写入权限");
        EXPECT_EQ(FileText(), before);
        EXPECT_EQ(FilesIn(dir.path()), files) << "no temporary file is left behind";
    }
    // Room again: the next save writes every change made meanwhile.
    EXPECT_EQ(lib.Save(), 1);
    const std::string after = FileText();
    EXPECT_NE(after.find("progress=\"50\""), std::string::npos);
    EXPECT_NE(after.find("status=\"1\""), std::string::npos);
    EXPECT_NE(after.find("page=\"7\""), std::string::npos);
    EXPECT_EQ(told.size(), 1u);

    // A new streak after a success is told again.
    {
        ReadOnlyFolder readOnly(dir.path());
        lib.SetFileBookmark("/b/a.pdf", "8", 1);
    }
    EXPECT_EQ(told.size(), 2u);
    lib.Close();  // the last save writes it
    EXPECT_NE(FileText().find("page=\"8\""), std::string::npos);
}

TEST(LibrarySaveText, NamesTheFileAndTheReason) {
    EXPECT_EQ(LibrarySaveFailureText("/home/u/download.xml", "磁盘空间不足"),
              "无法保存书库文件“/home/u/download.xml”：磁盘空间不足。本次的改动仍保留在程序中，"
              "下次保存时会再次写入。");
}

// With a writer, no change writes the file on the library's thread: the book and bookmark
// changes the reader makes hand their snapshot over like every other save.
TEST_F(LibraryTest, BookAndBookmarkChangesGoToTheWriter) {
    struct Handed : ILibraryWriter {
        std::vector<std::string> texts;
        void Write(const std::string&, std::string text) override { texts.push_back(std::move(text)); }
        void Flush() override {}
    } writer;
    lib.AddTaskRecord("t1", save + "torrent/t1.torrent", "书一", "101", "作者", "小说传记", TaskFigures{});
    ASSERT_EQ(lib.ShelveTask("t1"), 1);
    const std::string before = FileText();
    lib.SetWriter(&writer);
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"read=\"1\"", [&] { lib.MarkBookRead("t1"); }},
        {"pn=\"12\"", [&] { lib.SetBookAttribute("t1", "pn", "12", 1); }},
        {"page=\"3\"", [&] { lib.SetFileBookmark("/b/a.pdf", "3", 1); }},
        {"<bmList />", [&] { lib.RemoveFileBookmark("/b/a.pdf", 1); }},
    };
    for (const auto& [shows, change] : changes) {
        const std::size_t handed = writer.texts.size();
        change();
        ASSERT_GT(writer.texts.size(), handed) << shows;
        EXPECT_NE(writer.texts.back().find(shows), std::string::npos) << shows;
    }
    const std::size_t handed = writer.texts.size();
    lib.SetBookAttribute("nobody", "pn", "1", 1);
    EXPECT_EQ(writer.texts.size(), handed) << "an unknown book changes nothing";
    EXPECT_EQ(FileText(), before) << "nothing was written on this thread";
    lib.SetWriter(nullptr);
}

// Saves handed to the writing worker: a burst of changes costs few writes, the file ends
// with the last of them, a failed write is told once on the library's thread (here, when
// the results are taken), and closing waits for the last write.
TEST_F(LibraryTest, WorkerWritesTheLatestSnapshotAndReportsFailures) {
    std::vector<std::string> told;
    lib.SetSaveFailureHandler([&](const std::string& file, const std::string&) { told.push_back(file); });
    CLibraryWriter writer(lib, [] {});
    lib.SetWriter(&writer);
    lib.AddTaskRecord("t1", save + "torrent/t1.torrent", "书一", "101", "作者", "小说传记", TaskFigures{});
    for (int i = 0; i <= 100; ++i) lib.SaveTaskState("t1", i, std::nullopt);
    writer.Flush();
    EXPECT_NE(FileText().find("progress=\"100\""), std::string::npos) << "the last change is on disk";
    EXPECT_GE(writer.WriteCount(), 1);
    EXPECT_LT(writer.WriteCount(), 102) << "waiting snapshots are replaced, not queued";

    {
        ReadOnlyFolder readOnly(dir.path());
        if (!readOnly.ok) GTEST_SKIP() << "this file system cannot refuse root";
        lib.SaveTaskState("t1", 7, TaskState::Stopped);
        lib.SaveTaskState("t1", 8, std::nullopt);
        writer.Flush();
        EXPECT_EQ(told, std::vector<std::string>{path});
    }
    lib.SetFileBookmark("/b/a.pdf", "9", 1);
    lib.Close();
    EXPECT_NE(FileText().find("page=\"9\""), std::string::npos) << "closing waited for the last write";
    EXPECT_NE(FileText().find("progress=\"8\""), std::string::npos);
    EXPECT_EQ(told.size(), 1u);
    lib.SetWriter(nullptr);
}
