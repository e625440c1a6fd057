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
    const TaskStatus& T(const std::string& id) {
        const TaskStatus* task = engine->Task(RecordId(id));
        EXPECT_NE(task, nullptr) << id;
        static const TaskStatus none;
        return task ? *task : none;
    }
    TaskState State(const std::string& id) { return T(id).state; }
    int Rows() { return engine->TaskCount(); }
    int Progress(const std::string& id) { return T(id).progress; }
    static std::vector<RecordId> Ids(std::initializer_list<const char*> ids) {
        std::vector<RecordId> out;
        for (const char* id : ids) out.emplace_back(id);
        return out;
    }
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
        EXPECT_EQ(T(id).bookName, "书" + id);
        EXPECT_EQ(T(id).author, "作者");
        EXPECT_EQ(State(id), TaskState::Running);
        EXPECT_EQ(Task(id, "status"), "0");
        const std::string file = save + "小说传记/" + std::to_string(c.book) + ".pdf";
        EXPECT_EQ(Task(id, "file"), file);

        ASSERT_TRUE(PollUntil([&] { return Rows() == 0 || T(id).totalBytes.has_value(); }, 30s));
        ASSERT_TRUE(PollUntil([&] { return Rows() == 0; }, 90s));
        EXPECT_EQ(Task(id, "id"), "");
        EXPECT_EQ(Book(id, "type"), "小说传记");
        EXPECT_EQ(Book(id, "file"), file);
        EXPECT_EQ(ReadFile(file),
                  ReadFile(s_site->DataFolder() + "/site/books/" + std::to_string(c.book) + ".pdf"));
        ASSERT_EQ(Heard().shelved.size(), 1u);
        EXPECT_EQ(Heard().shelved[0].first.id, id);
        EXPECT_TRUE(Heard().shelved[0].second) << "the finished download goes on seeding";
        EXPECT_TRUE(engine->IsSeeding(RecordId(id)));
        EXPECT_EQ(Heard().sounds, c.sounds);
        EXPECT_EQ(Heard().removed, 1);
    }
}

// Pause, resume, stop, resume again and delete act on tasks id1 and id3 of four and on
// nothing else (an unknown id is skipped); a stop writes status "1" with the progress, a
// resume "0"; a delete puts the partly downloaded content into the recycle bin as a book.
TEST_F(EngineTest, CommandsActOnTheGivenTasksOnly) {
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
        ASSERT_EQ(engine->StartTask("id" + std::to_string(i), torrent, "a", name, "其它类别", 1, "7"), 1);
    }
    auto states = [&] {
        return std::vector<TaskState>({State("id0"), State("id1"), State("id2"), State("id3")});
    };
    using S = TaskState;
    auto kernel = [&](const char* id) { return engine->DownloaderOf(RecordId(id)); };
    ASSERT_TRUE(PollUntil([&] { return Progress("id1") == 50 && Progress("id3") == 50; }, 30s));
    const std::vector<RecordId> ids = Ids({"id1", "id3", "id9"});

    engine->PauseTasks(ids);
    EXPECT_EQ(states(), std::vector<S>({S::Running, S::Paused, S::Running, S::Paused}));
    EXPECT_EQ(DLBT_Downloader_IsPaused(kernel("id1")), 1);
    EXPECT_EQ(DLBT_Downloader_IsPaused(kernel("id0")), 0);

    engine->ResumeTasks(ids);
    EXPECT_EQ(states(), std::vector<S>({S::Running, S::Running, S::Running, S::Running}));
    EXPECT_EQ(DLBT_Downloader_IsPaused(kernel("id3")), 0);

    const DLBT_HANDLE stopped = kernel("id1");
    engine->StopTasks(ids);
    EXPECT_EQ(states(), std::vector<S>({S::Running, S::Stopped, S::Running, S::Stopped}));
    EXPECT_EQ(kernel("id1"), nullptr);
    EXPECT_EQ(kernel("id3"), nullptr);
    EXPECT_NE(kernel("id0"), nullptr);
    EXPECT_FALSE(T("id1").open);
    EXPECT_EQ(Task("id1", "status"), "1");
    EXPECT_EQ(Task("id1", "progress"), "50");
    EXPECT_EQ(Task("id0", "status"), "0");

    // Resumed at once: the stopped downloaders may still be closing; they open again after.
    engine->ResumeTasks(ids);
    ASSERT_TRUE(WaitFor([&] { return kernel("id1") && kernel("id3"); }, 20s, true));
    EXPECT_EQ(DLBT_Downloader_GetState(stopped), DLBT_STATE_UNKNOWN);
    EXPECT_EQ(states(), std::vector<S>({S::Running, S::Running, S::Running, S::Running}));
    EXPECT_EQ(Task("id3", "status"), "0");

    engine->DeleteTasks(ids);
    EXPECT_EQ(engine->TaskIds(), Ids({"id0", "id2"}));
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
    ASSERT_TRUE(PollUntil([&] { return Progress("s") == 50; }, 30s));
    engine->StopTasks(Ids({"s"}));
    engine->DeleteTasks(Ids({"s"}));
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
    ASSERT_TRUE(PollUntil([&] { return Progress("d0") == 50 && Progress("d1") == 50; }, 30s));
    engine->DeleteTasks(Ids({"d0", "d1"}));
    ASSERT_TRUE(
        WaitFor([&] { return engine->PendingReleases() == 0 && Book("d1", "id") == "d1"; }, 20s, true));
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
    ASSERT_EQ(engine->TaskIds(), Ids({"a", "b", "c"}));
    struct Row {
        const char* id;
        const char* name;
        TaskState state;
        bool running;
        const char* size;
        int progress;
    } rows[] = {{"a", "甲", TaskState::Running, true, "", 0},
                {"b", "乙", TaskState::Stopped, false, "293 KB", 34},
                {"c", "丙", TaskState::Failed, false, "1 KB", 56}};
    for (const Row& r : rows) {
        EXPECT_EQ(T(r.id).bookName, r.name);
        EXPECT_EQ(State(r.id), r.state) << r.id;
        EXPECT_EQ(T(r.id).open, r.running) << r.id;
        EXPECT_EQ(engine->DownloaderOf(RecordId(r.id)) != nullptr, r.running) << r.id;
        EXPECT_FALSE(T(r.id).totalBytes.has_value()) << r.id;
        EXPECT_EQ(T(r.id).storedSize, r.size) << r.id;
        EXPECT_EQ(Progress(r.id), r.progress) << r.id;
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
    engine->SeedShelf();
    std::vector<std::string> seeding;
    for (int i = 0; i < 7; ++i) {
        const RecordId id("s" + std::to_string(i));
        if (engine->IsSeeding(id)) {
            seeding.push_back(id.str());
            EXPECT_NE(engine->DownloaderOf(id), nullptr) << id.str();
        }
    }
    EXPECT_EQ(seeding, std::vector<std::string>({"s0", "s1", "s2", "s3", "s4", "s5"}));
    EXPECT_EQ(engine->SharingCount(), 6);

    ASSERT_EQ(engine->StartTask("late", DemoTorrent(1001), "a", "晚到", "我的书架", 1, "1001"), 1);
    const DLBT_HANDLE task = engine->DownloaderOf(RecordId("late"));
    ASSERT_TRUE(PollUntil([&] { return Rows() == 0; }, 90s));
    ASSERT_EQ(Heard().shelved.size(), 1u);
    EXPECT_FALSE(Heard().shelved[0].second);
    EXPECT_FALSE(engine->IsSeeding(RecordId("late")));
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
    ASSERT_TRUE(PollUntil([&] { return State("l") == TaskState::Failed; }, 10s));
    EXPECT_NE(engine->DownloaderOf(RecordId("l")), nullptr);
    EXPECT_EQ(Task("l", "status"), "0") << "a disk error is not the user's stop";
    locked.reset();
    engine->ResumeTasks(Ids({"l"}));
    ASSERT_TRUE(PollUntil([&] { return State("l") == TaskState::Running; }, 10s));
    EXPECT_TRUE(PollUntil(
        [&] {
            return DLBT_Downloader_GetState(engine->DownloaderOf(RecordId("l"))) == DLBT_STATE_DOWNLOADING;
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
    engine->SeedShelf();
    ASSERT_EQ(engine->SharingCount(), 1);
    const DLBT_HANDLE seeding = engine->DownloaderOf(RecordId("bk"));
    ASSERT_EQ(engine->StartTask("x", torrent, "a", "退出", "其它类别", 1, "5"), 1);
    ASSERT_EQ(engine->StartTask("s", stopped, "a", "停", "其它类别", 1, "6"), 1);
    const DLBT_HANDLE running = engine->DownloaderOf(RecordId("x"));
    ASSERT_TRUE(PollUntil([&] { return Progress("x") == 50; }, 30s));
    // Stopped and at once continued: it would open again once closed, but the exit comes first.
    engine->StopTasks(Ids({"s"}));
    engine->ResumeTasks(Ids({"s"}));
    Heard().Reset();

    engine->ReleaseAllDownloaders();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Heard().cleared, 1);
    EXPECT_EQ(engine->SharingCount(), 0);
    EXPECT_EQ(engine->PendingReleases(), 0);
    EXPECT_EQ(DLBT_Downloader_GetState(running), DLBT_STATE_UNKNOWN);
    EXPECT_EQ(DLBT_Downloader_GetState(seeding), DLBT_STATE_UNKNOWN);
    EXPECT_TRUE(FileExists(save + "其它类别/exit.bin.dlbt")) << "closed with its companion written";
    EXPECT_EQ(Task("x", "status"), "0");
    EXPECT_EQ(Task("s", "status"), "1") << "the stopped task was not opened again";
}

}  // namespace
