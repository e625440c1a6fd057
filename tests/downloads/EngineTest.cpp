// The task engine with the real kernel and no window: a task from a demo torrent finishes
// onto the shelf; commands act on the given rows; restart restores; the seeding cap.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "BtTestSupport.h"
#include "DemoSiteProcess.h"
#include "EngineHarness.h"
#include "ReadOnlyFolder.h"
#include "bt/DLBT.h"
#include "downloads/TaskEngine.h"
#include "library/Library.h"
#include "library/LibraryPaths.h"
#include "library/LibraryPaths.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "util/FileSystem.h"
#include "util/TextCodec.h"
#include "xml/XmlDocument.h"

using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

std::string LibraryXml(const std::string& tasks, const std::string& books) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<DL><list>" + tasks +
           "</list><fl>" + books + "</fl></DL>\r\n";
}

class EngineTest : public testsupport::DemoSiteSuite<EngineTest> {
public:
    static std::vector<std::string> SiteArgs() { return {}; }  // with its seeder

protected:
    void SetUp() override {
        DemoSiteSuite::SetUp();
        TheIni().SetString(kConfigSection, "savePath", save);
        TheIni().SetInt(kConfigSection, "soundPrompt", 1);
        ASSERT_EQ(library.Open(dir / "download.xml").status, LibraryOpenStatus::kCreated);
        harness = std::make_unique<enginetest::EngineHarness>(library);
        engine = harness->engine.get();
    }
    void TearDown() override { harness.reset(); }

    std::string DemoTorrent(int book) {
        const std::string path = save + "torrent/" + std::to_string(book) + ".torrent";
        std::filesystem::create_directories(save + "torrent");
        std::string body;
        EXPECT_EQ(
            testsupport::SimpleGet(s_site->Url("/bt/torrent/" + std::to_string(book) + ".torrent"), &body),
            200);
        WriteFile(path, body);
        return path;
    }
    // A torrent of `size` pattern bytes named `name` (no tracker: nobody else has it).
    std::string LocalTorrent(const std::string& name, std::size_t size, unsigned seed) {
        const std::string source = dir / ("source/" + name);
        std::filesystem::create_directories(dir / "source");
        WriteFile(source, bttest::PatternBytes(size, seed));
        const std::string torrent = save + "torrent/" + name + ".torrent";
        std::filesystem::create_directories(save + "torrent");
        bttest::MakeTorrentFile(source, torrent, "");
        return torrent;
    }
    std::string Task(const std::string& id, const std::string& attr) {
        std::string out;
        GetListItemAttribute(library.Document(), "list", "id", id, attr, out);
        return out;
    }
    std::string Book(const std::string& id, const std::string& attr) {
        std::string out;
        library.GetBookAttribute(id, attr, out);
        return out;
    }
    // Polls as the timer would, until `pred` holds.
    bool PollUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
        return WaitFor(
            [&] {
                engine->PollTasks(false);
                return pred();
            },
            timeout, true);
    }
    int Picture(int row) { return static_cast<int>(engine->Task(row).state); }
    int Rows() { return engine->TaskCount(); }
    int Progress(int row) { return engine->Task(row).progress; }
    enginetest::Heard& Heard() { return harness->heard; }

    testsupport::TempDir dir;
    std::string save = dir / "save/";
    CLibrary library;
    std::unique_ptr<enginetest::EngineHarness> harness;
    CTaskEngine* engine = nullptr;
};

// A task started from a demo torrent fills its row, then finishes onto the shelf: its row
// goes, its `f` record holds the downloaded file, it keeps seeding, and the sound is
// asked for only while soundPrompt is 1.
TEST_F(EngineTest, StartedTaskFinishesOntoTheShelf) {
    ASSERT_TRUE(WaitFor([&] { return testsupport::SimpleGet(s_site->Url("/demo/status")) == 200; }, 30s));
    struct Case {
        int book;
        int soundPrompt;
        int sounds;
    } cases[] = {{1001, 1, 1}, {1002, 0, 0}};
    for (const Case& c : cases) {
        TheIni().SetInt(kConfigSection, "soundPrompt", c.soundPrompt);
        Heard().Reset();
        const std::string id = "t" + std::to_string(c.book);
        ASSERT_EQ(engine->StartTask(id, DemoTorrent(c.book), "作者", "书" + id, "小说传记", 1,
                                    std::to_string(c.book)),
                  1);
        ASSERT_EQ(Rows(), 1);
        EXPECT_EQ(engine->Task(0).bookName, "书" + id);
        EXPECT_EQ(engine->Task(0).author, "作者");
        EXPECT_EQ(Picture(0), 0);
        EXPECT_EQ(Task(id, "status"), "0");
        const std::string file = save + "小说传记/" + std::to_string(c.book) + ".pdf";
        EXPECT_EQ(Task(id, "file"), file);

        ASSERT_TRUE(PollUntil([&] { return Rows() == 0 || !engine->Task(0).size.empty(); }, 30s));
        ASSERT_TRUE(PollUntil([&] { return Rows() == 0; }, 90s));
        EXPECT_EQ(Task(id, "id"), "");
        EXPECT_EQ(Book(id, "type"), "小说传记");
        EXPECT_EQ(Book(id, "file"), file);
        EXPECT_EQ(ReadFile(file),
                  ReadFile(s_site->DataFolder() + "/site/books/" + std::to_string(c.book) + ".pdf"));
        ASSERT_EQ(Heard().shelved.size(), 1u);
        const tag_BookItem* item = Heard().shelved[0].second;
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(Heard().shelved[0].first.id, id);
        EXPECT_NE(item->hDownloader, nullptr) << "the finished download goes on seeding";
        EXPECT_EQ(Heard().sounds, c.sounds);
        EXPECT_EQ(Heard().removed, 1);
    }
}

// Pause, resume, stop, resume again and delete act on rows 1 and 3 of four and on
// nothing else (a row out of range is skipped); a stop writes status "1" with the progress, a resume "0"; a
// delete puts the partly downloaded content into the recycle bin as a book.
TEST_F(EngineTest, CommandsActOnTheSelectedRowsOnly) {
    std::vector<std::string> ids;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "part" + std::to_string(i) + ".bin";
        const std::string torrent = LocalTorrent(name, 1 << 20, 40 + i);
        if (i == 1 || i == 3) {
            // Half the data is there already: the kernel finds 50 %.
            std::string data = ReadFile(dir / ("source/" + name));
            std::fill(data.begin() + data.size() / 2, data.end(), '\0');
            std::filesystem::create_directories(save + "其它类别");
            WriteFile(save + "其它类别/" + name, data);
        }
        ids.push_back("id" + std::to_string(i));
        ASSERT_EQ(engine->StartTask(ids.back(), torrent, "a", name, "其它类别", 1, "7"), 1);
    }
    auto item = [&](int row) { return engine->TaskItemAt(row); };
    ASSERT_TRUE(PollUntil([&] { return Progress(1) == 50 && Progress(3) == 50; }, 30s));
    const std::vector<int> rows = {1, 3, 9};

    engine->PauseTasks(rows);
    EXPECT_EQ(std::vector<int>({Picture(0), Picture(1), Picture(2), Picture(3)}),
              std::vector<int>({0, 4, 0, 4}));
    EXPECT_EQ(DLBT_Downloader_IsPaused(item(1)->hDownloader), 1);
    EXPECT_EQ(DLBT_Downloader_IsPaused(item(0)->hDownloader), 0);

    engine->ResumeTasks(rows);
    EXPECT_EQ(std::vector<int>({Picture(0), Picture(1), Picture(2), Picture(3)}),
              std::vector<int>({0, 0, 0, 0}));
    EXPECT_EQ(DLBT_Downloader_IsPaused(item(3)->hDownloader), 0);

    const DownloaderHandle stopped = item(1)->hDownloader;
    engine->StopTasks(rows);
    EXPECT_EQ(std::vector<int>({Picture(0), Picture(1), Picture(2), Picture(3)}),
              std::vector<int>({0, 1, 0, 1}));
    EXPECT_EQ(item(1)->hDownloader, nullptr);
    EXPECT_EQ(item(3)->hDownloader, nullptr);
    EXPECT_NE(item(0)->hDownloader, nullptr);
    EXPECT_EQ(Task("id1", "status"), "1");
    EXPECT_EQ(Task("id1", "progress"), "50");
    EXPECT_EQ(Task("id0", "status"), "0");

    // Resumed at once: the stopped downloaders may still be closing; they open again after.
    engine->ResumeTasks(rows);
    ASSERT_TRUE(WaitFor([&] { return item(1)->hDownloader && item(3)->hDownloader; }, 20s, true));
    EXPECT_EQ(DLBT_Downloader_GetState(stopped), DLBT_STATE_UNKNOWN);
    EXPECT_EQ(std::vector<int>({Picture(0), Picture(1), Picture(2), Picture(3)}),
              std::vector<int>({0, 0, 0, 0}));
    EXPECT_EQ(Task("id3", "status"), "0");

    engine->DeleteTasks(rows);
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(item(0)->id, "id0");
    EXPECT_EQ(item(1)->id, "id2");
    ASSERT_TRUE(
        WaitFor([&] { return engine->PendingReleases() == 0 && Book("id3", "id") == "id3"; }, 20s, true));
    for (const char* id : {"id1", "id3"}) {
        EXPECT_EQ(Task(id, "id"), "");
        EXPECT_EQ(Book(id, "type"), kRecycleBin);
    }
    EXPECT_EQ(Book("id1", "file"), save + "回收站/part1.bin");
    EXPECT_TRUE(FileExists(save + "回收站/part1.bin"));
    EXPECT_FALSE(FileExists(save + "其它类别/part1.bin"));
    EXPECT_EQ(Task("id0", "status"), "0");
}

// "删除任务" right after "停止": the stop's release still writes the companion beside the
// content, so the task moves into the recycle bin only once that is done; no companion is
// left behind at the old place.
TEST_F(EngineTest, DeleteRightAfterStopWaitsForTheRelease) {
    const std::string torrent = LocalTorrent("stopped.bin", 1 << 20, 61);
    std::string data = ReadFile(dir / "source/stopped.bin");
    std::fill(data.begin() + data.size() / 2, data.end(), '\0');
    std::filesystem::create_directories(save + "其它类别");
    WriteFile(save + "其它类别/stopped.bin", data);
    ASSERT_EQ(engine->StartTask("s", torrent, "a", "停", "其它类别", 1, "7"), 1);
    ASSERT_TRUE(PollUntil([&] { return Progress(0) == 50; }, 30s));
    engine->StopTasks({0});
    engine->DeleteTasks({0});
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Task("s", "id"), "s") << "shelved while its release was still under way";
    EXPECT_TRUE(FileExists(save + "其它类别/stopped.bin"));
    ASSERT_TRUE(WaitFor([&] { return engine->PendingReleases() == 0 && Book("s", "id") == "s"; }, 20s, true));
    EXPECT_EQ(Task("s", "id"), "");
    EXPECT_EQ(Book("s", "file"), save + "回收站/stopped.bin");
    EXPECT_EQ(ReadFile(save + "回收站/stopped.bin").size(), data.size());
    EXPECT_FALSE(FileExists(save + "其它类别/stopped.bin"));
    EXPECT_FALSE(FileExists(save + "其它类别/stopped.bin.dlbt")) << "a stray companion at the old place";
}

// Two deleted tasks whose content has the same name land in the recycle bin under two
// names, each record pointing at its own bytes (the moves run one after the other).
TEST_F(EngineTest, DeletedTasksOfTheSameNameKeepTheirOwnContent) {
    const char* categories[] = {"其它类别", "我的书架"};
    std::string data[2];
    for (int i = 0; i < 2; ++i) {
        const std::string source = dir / ("source" + std::to_string(i) + "/same.bin");
        std::filesystem::create_directories(dir / ("source" + std::to_string(i)));
        WriteFile(source, bttest::PatternBytes(1 << 20, 90 + i));
        const std::string torrent = save + "torrent/same" + std::to_string(i) + ".torrent";
        std::filesystem::create_directories(save + "torrent");
        bttest::MakeTorrentFile(source, torrent, "");
        data[i] = ReadFile(source);
        std::fill(data[i].begin() + data[i].size() / 2, data[i].end(), '\0');
        std::filesystem::create_directories(save + categories[i]);
        WriteFile(save + categories[i] + "/same.bin", data[i]);
        ASSERT_EQ(engine->StartTask("d" + std::to_string(i), torrent, "a", "同名", categories[i], 1, "9"), 1);
    }
    ASSERT_TRUE(PollUntil([&] { return Progress(0) == 50 && Progress(1) == 50; }, 30s));
    engine->DeleteTasks({0, 1});
    ASSERT_TRUE(WaitFor([&] { return engine->PendingReleases() == 0 && Book("d1", "id") == "d1"; }, 20s, true));
    ASSERT_EQ(Book("d0", "type"), kRecycleBin);
    EXPECT_NE(Book("d0", "file"), Book("d1", "file"));
    for (int i = 0; i < 2; ++i) {
        const std::string file = Book("d" + std::to_string(i), "file");
        EXPECT_EQ(file.rfind(save + "回收站/same", 0), 0u) << file;
        EXPECT_EQ(ReadFile(file), data[i]) << file;
    }
}

// At start: "0" starts again, "1" is listed stopped, and a "0" the kernel refuses is
// listed with picture 5 and keeps "0" for the next start.
TEST_F(EngineTest, RestoreStartsOnlyRunningTasks) {
    const std::string good = LocalTorrent("r.bin", 300000, 3);
    const std::string other = LocalTorrent("s.bin", 300000, 4);
    WriteFile(save + "torrent/bad.torrent", "not a torrent");
    WriteFile(
        dir / "restore.xml",
        LibraryXml("<task id=\"a\" torrent=\"" + good +
                       "\" bookName=\"甲\" bookID=\"1\" author=\"x\" type=\"我的书架\" status=\"0\" "
                       "size=\"293 KB\" progress=\"12\" file=\"\"/>"
                       "<task id=\"b\" torrent=\"" +
                       other +
                       "\" bookName=\"乙\" bookID=\"2\" author=\"y\" type=\"我的书架\" status=\"1\" "
                       "size=\"293 KB\" progress=\"34\" file=\"\"/>"
                       "<task id=\"c\" torrent=\"" +
                       save +
                       "torrent/bad.torrent\" bookName=\"丙\" bookID=\"3\" author=\"z\" type=\"我的书架\" "
                       "status=\"0\" size=\"1 KB\" progress=\"56\" file=\"\"/>",
                   ""));
    ASSERT_EQ(library.Open(dir / "restore.xml").status, LibraryOpenStatus::kLoaded);
    engine->RestoreTasks();
    engine->WaitForOpens();
    ASSERT_EQ(Rows(), 3);
    struct Row {
        const char* name;
        int picture;
        bool running;
        const char* size;
        int progress;
    } rows[] = {{"甲", 0, true, "", 0}, {"乙", 1, false, "293 KB", 34}, {"丙", 5, false, "1 KB", 56}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(engine->Task(i).bookName, rows[i].name);
        EXPECT_EQ(Picture(i), rows[i].picture) << i;
        EXPECT_EQ(engine->TaskItemAt(i)->hDownloader != nullptr, rows[i].running) << i;
        EXPECT_EQ(engine->Task(i).size, rows[i].size) << i;
        EXPECT_EQ(Progress(i), rows[i].progress) << i;
    }
    EXPECT_EQ(Task("c", "status"), "0");
    EXPECT_EQ(Task("b", "status"), "1");
}

// The shelf seeds in file order until six books do, passing over a book without files and
// one the caller skips. With six seeding, a download that finishes is released and its
// book gets no handle.
TEST_F(EngineTest, SixSeedingBooksLeaveAFinishedDownloadWithoutAHandle) {
    ASSERT_TRUE(WaitFor([&] { return testsupport::SimpleGet(s_site->Url("/demo/status")) == 200; }, 30s));
    std::string books;
    for (int i = 0; i < 7; ++i) {
        const std::string name = "seed" + std::to_string(i) + ".bin";
        const std::string torrent = LocalTorrent(name, 100000, 70 + i);
        std::filesystem::create_directories(save + "我的书架");
        std::filesystem::copy_file(dir / ("source/" + name), save + "我的书架/" + name);
        books += "<f id=\"s" + std::to_string(i) + "\" torrent=\"" + torrent +
                 "\" bookName=\"b\" bookID=\"1\" " + "author=\"a\" type=\"我的书架\" file=\"" + save +
                 "我的书架/" + name + "\" date=\"2024-01-01\"/>";
    }
    const std::string gone = "<f id=\"gone\" torrent=\"\" bookName=\"b\" type=\"我的书架\" file=\"\"/>";
    WriteFile(dir / "six.xml", LibraryXml("", gone + books));
    ASSERT_EQ(library.Open(dir / "six.xml").status, LibraryOpenStatus::kLoaded);
    engine->SeedShelf([](const std::string& id) { return id == "s1"; });
    std::vector<std::string> seeding;
    for (const auto& item : engine->BookItems()) {
        EXPECT_NE(item->hDownloader, nullptr) << item->id << ": only seeding books are kept";
        seeding.push_back(item->id);
    }
    EXPECT_EQ(seeding, std::vector<std::string>({"s0", "s2", "s3", "s4", "s5", "s6"}));

    ASSERT_EQ(engine->StartTask("late", DemoTorrent(1001), "a", "晚到", "我的书架", 1, "1001"), 1);
    const DownloaderHandle task = engine->TaskItemAt(0)->hDownloader;
    ASSERT_TRUE(PollUntil([&] { return Rows() == 0; }, 90s));
    ASSERT_EQ(Heard().shelved.size(), 1u);
    EXPECT_EQ(Heard().shelved[0].second->hDownloader, nullptr);
    EXPECT_EQ(engine->SharingCount(), 6);
    EXPECT_EQ(Book("late", "type"), "我的书架");
    engine->WaitForReleases();
    EXPECT_EQ(DLBT_Downloader_GetState(task), DLBT_STATE_UNKNOWN);
}

// A download the kernel cannot write shows as failed instead of running; continue
// retries it once the folder can be written again.
TEST_F(EngineTest, DiskErrorShowsAsFailedUntilContinued) {
    const std::string torrent = LocalTorrent("locked.bin", 300000, 11);
    std::optional<ReadOnlyFolder> locked(std::in_place, save + "其它类别");
    ASSERT_TRUE(locked->ok);
    ASSERT_EQ(engine->StartTask("l", torrent, "a", "锁", "其它类别", 1, "1"), 1);
    ASSERT_TRUE(PollUntil([&] { return Picture(0) == 5; }, 10s));
    EXPECT_NE(engine->TaskItemAt(0)->hDownloader, nullptr);
    EXPECT_EQ(Task("l", "status"), "0") << "a disk error is not the user's stop";
    locked.reset();
    engine->ResumeTasks({0});
    ASSERT_TRUE(PollUntil([&] { return Picture(0) == 0; }, 10s));
    EXPECT_TRUE(PollUntil(
        [&] {
            return DLBT_Downloader_GetState(engine->TaskItemAt(0)->hDownloader) == DLBT_STATE_DOWNLOADING;
        },
        10s));
}

// The exit step without a window: a running task and a seeding book are closed (the
// task's companion written, a close still under way waited for), every entry is freed,
// and the task stays "0" in the file so that the next start restarts it. A command that
// would open a torrent again once its close is done is dropped.
TEST_F(EngineTest, ReleaseAllClosesEverythingAndKeepsTheTaskForTheNextStart) {
    const std::string torrent = LocalTorrent("exit.bin", 1 << 20, 81);
    std::string data = ReadFile(dir / "source/exit.bin");
    std::fill(data.begin() + data.size() / 2, data.end(), '\0');
    std::filesystem::create_directories(save + "其它类别");
    WriteFile(save + "其它类别/exit.bin", data);
    const std::string stopped = LocalTorrent("stop.bin", 300000, 82);
    const std::string book = LocalTorrent("book.bin", 300000, 83);
    std::filesystem::create_directories(save + "我的书架");
    std::filesystem::copy_file(dir / "source/book.bin", save + "我的书架/book.bin");
    WriteFile(dir / "exit.xml", LibraryXml("", "<f id=\"bk\" torrent=\"" + book +
                                                   "\" bookName=\"b\" bookID=\"1\" author=\"a\" "
                                                   "type=\"我的书架\" file=\"" +
                                                   save + "我的书架/book.bin\" date=\"2024-01-01\"/>"));
    ASSERT_EQ(library.Open(dir / "exit.xml").status, LibraryOpenStatus::kLoaded);
    for (const tag_BookRecord& rec : ReadBookRecords(library.Document())) {
        auto item = std::make_unique<tag_BookItem>(MakeBookItem(rec));
        engine->StartSeeding(*item);
        engine->AddBookItem(std::move(item));
    }
    ASSERT_EQ(engine->SharingCount(), 1);
    const DownloaderHandle seeding = engine->BookItems()[0]->hDownloader;
    ASSERT_EQ(engine->StartTask("x", torrent, "a", "退出", "其它类别", 1, "5"), 1);
    ASSERT_EQ(engine->StartTask("s", stopped, "a", "停", "其它类别", 1, "6"), 1);
    const DownloaderHandle running = engine->TaskItemAt(0)->hDownloader;
    ASSERT_TRUE(PollUntil([&] { return Progress(0) == 50; }, 30s));
    // Stopped and at once continued: it would open again once closed, but the exit comes first.
    engine->StopTasks({1});
    engine->ResumeTasks({1});
    Heard().Reset();

    engine->ReleaseAllDownloaders();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Heard().cleared, 1);
    EXPECT_TRUE(engine->BookItems().empty());
    EXPECT_EQ(engine->PendingReleases(), 0);
    EXPECT_EQ(DLBT_Downloader_GetState(running), DLBT_STATE_UNKNOWN);
    EXPECT_EQ(DLBT_Downloader_GetState(seeding), DLBT_STATE_UNKNOWN);
    EXPECT_TRUE(FileExists(save + "其它类别/exit.bin.dlbt")) << "closed with its companion written";
    EXPECT_EQ(Task("x", "status"), "0");
    EXPECT_EQ(Task("s", "status"), "1") << "the stopped task was not opened again";
}

}  // namespace
