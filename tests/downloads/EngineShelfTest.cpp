// The shelf and its files through the engine and the real kernel: a record is the truth of
// where its content lies, every move goes through the one mover and judges its source as
// deleting for good does, and a file belongs to one record.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "BtTestSupport.h"
#include "EngineHarness.h"
#include "TestSupport.h"
#include "bt/DLBT.h"
#include "library/ContentMove.h"
#include "library/LibraryPaths.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "util/FileSystem.h"
#include "util/Utf8Path.h"
#include "xml/XmlDocument.h"

using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::WaitFor;
namespace fs = std::filesystem;

namespace {

// The file with its folders.
void WriteFile(const std::string& path, const std::string& data) {
    fs::create_directories(DirName(path));
    testsupport::WriteFile(path, data);
}

class EngineShelfTest : public ::testing::Test {
protected:
    void SetUp() override { TheIni().SetString(kConfigSection, "savePath", save); }
    void TearDown() override { harness.reset(); }

    // The library from these records, and an engine that has restored its tasks.
    void Start(const std::string& tasks, const std::string& books) {
        WriteFile(dir / "download.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<DL><list>" + tasks +
                      "</list><fl>" + books + "</fl></DL>\r\n");
        ASSERT_EQ(library.Open(dir / "download.xml").status, LibraryOpenStatus::kLoaded);
        harness = std::make_unique<enginetest::EngineHarness>(library);
        engine = harness->engine.get();
        engine->RestoreTasks();
        Settle();
    }
    // Every close, open and move handed back to this thread.
    void Settle() {
        ASSERT_TRUE(WaitFor([&] { return engine->PendingReleases() == 0 && engine->PendingOpens() == 0; },
                            30s, true));
    }
    // A torrent of pattern bytes: a file `name`, or with `folder` a folder `name` of two
    // files. Its source lies in dir/source.
    std::string Torrent(const std::string& name, unsigned seed, bool folder = false,
                        std::size_t size = 300000) {
        const std::string source = dir / ("source/" + name);
        if (folder) {
            fs::create_directories(source + "/sub");
            WriteFile(source + "/a.bin", bttest::PatternBytes(300000, seed));
            WriteFile(source + "/sub/b.bin", bttest::PatternBytes(200000, seed + 1));
        } else {
            fs::create_directories(dir / "source");
            WriteFile(source, bttest::PatternBytes(size, seed));
        }
        const std::string torrent = save + "torrent/" + name + "-" + std::to_string(seed) + ".torrent";
        fs::create_directories(save + "torrent");
        bttest::MakeTorrentFile(source, torrent, "");
        return torrent;
    }
    // The source's content copied to `to`.
    void Place(const std::string& name, const std::string& to) {
        fs::create_directories(DirName(TrimTrailingSeparators(to)));
        fs::copy(dir / ("source/" + name), to, fs::copy_options::recursive);
    }
    static std::string BookXml(const std::string& id, const std::string& type, const std::string& file,
                               const std::string& torrent = "") {
        return "<f id=\"" + id + "\" torrent=\"" + torrent + "\" bookName=\"书" + id +
               "\" bookID=\"1\" author=\"a\" type=\"" + type + "\" file=\"" + file +
               "\" date=\"2024-01-01\"/>";
    }
    static std::string TaskXml(const std::string& id, const std::string& type, const std::string& file,
                               const std::string& torrent, const char* status = "1") {
        return "<task id=\"" + id + "\" torrent=\"" + torrent + "\" bookName=\"书" + id +
               "\" bookID=\"1\" author=\"a\" type=\"" + type + "\" status=\"" + status +
               "\" size=\"1 MB\" progress=\"0\" file=\"" + file + "\"/>";
    }
    std::string Book(const std::string& id, const std::string& attr) {
        std::string out;
        library.GetBookAttribute(id, attr, out);
        return out;
    }
    std::string Task(const std::string& id, const std::string& attr) {
        std::string out;
        GetListItemAttribute(library.Document(), "list", "id", id, attr, out);
        return out;
    }
    enginetest::Heard& Heard() { return harness->heard; }
    std::string Heard(const std::string& needle) {
        for (const std::string& f : Heard().failures)
            if (f.find(needle) != std::string::npos) return f;
        return {};
    }

    testsupport::TempDir dir;
    std::string save = dir / "save/";
    CLibrary library;
    std::unique_ptr<enginetest::EngineHarness> harness;
    CTaskEngine* engine = nullptr;
};

std::vector<RecordId> Ids(std::initializer_list<const char*> ids) {
    std::vector<RecordId> out;
    for (const char* id : ids) out.emplace_back(id);
    return out;
}

// A record whose content lies outside the download root (a restored or hand-edited
// library): moving the book, deleting it into the recycle bin, deleting its task, and
// deleting it for good each leave the files where they are; the record goes where it was
// sent and the user is told which files stayed.
TEST_F(EngineShelfTest, ContentOutsideTheRootStaysWhereItIs) {
    const std::string home = dir / "home";
    WriteFile(home + "/notes.txt", "keep me");
    WriteFile(dir / "outside/other.txt", "keep me too");
    WriteFile(dir / "elsewhere/task.bin", "partly downloaded");
    Start(TaskXml("t", "其它类别", dir / "elsewhere/task.bin", save + "torrent/none.torrent"),
          BookXml("m", "我的书架", home) + BookXml("r", "古典哲学", save + "古典哲学/../../outside"));
    struct Step {
        const char* what;
        std::function<void()> command;
        const char* id;
        const char* type;  // where the record is afterwards; "" gone
        std::string file;  // what the note names
    } steps[] = {
        {"move", [&] { engine->MoveBooks(Ids({"m"}), "科普教育"); }, "m", "科普教育", home},
        {"delete into the recycle bin", [&] { engine->DeleteBooks(Ids({"r"})); }, "r", kRecycleBin,
         save + "古典哲学/../../outside"},
        {"delete the task", [&] { engine->DeleteTasks(Ids({"t"})); }, "t", kRecycleBin,
         dir / "elsewhere/task.bin"},
        {"delete for good", [&] { engine->DeleteBooks(Ids({"r"})); }, "r", "",
         save + "古典哲学/../../outside"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Heard().Reset();
        s.command();
        Settle();
        EXPECT_EQ(Book(s.id, "type"), s.type);
        if (*s.type) EXPECT_EQ(Book(s.id, "file"), s.file);
        EXPECT_EQ(ReadFile(home + "/notes.txt"), "keep me");
        EXPECT_EQ(ReadFile(dir / "outside/other.txt"), "keep me too");
        EXPECT_EQ(ReadFile(dir / "elsewhere/task.bin"), "partly downloaded");
        EXPECT_NE(Heard(s.file), "") << "the user is told";
    }
    // Nothing of it reached the download folder.
    for (const char* category : {"科普教育", "回收站"})
        if (fs::exists(save + category)) EXPECT_TRUE(fs::is_empty(save + category)) << category;
}

// A book under a free name ("b (2).bin", a folder "set (2)") seeds from that very name:
// the kernel finds it whole, writes nothing, and no second copy appears.
TEST_F(EngineShelfTest, ABookUnderAFreeNameSeedsFromThatName) {
    const std::string file = Torrent("b.bin", 11);
    const std::string folder = Torrent("set", 21, true);
    Place("b.bin", save + "我的书架/b (2).bin");
    Place("set", save + "我的书架/set (2)");
    Start("", BookXml("f", "我的书架", save + "我的书架/b (2).bin", file) +
                  BookXml("d", "我的书架", save + "我的书架/set (2)", folder));
    engine->SeedShelf();
    for (const char* id : {"f", "d"}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(engine->IsSeeding(RecordId(id)));
        const DLBT_HANDLE h = engine->DownloaderOf(RecordId(id));
        EXPECT_TRUE(WaitFor([&] { return DLBT_Downloader_GetState(h) == DLBT_STATE_SEEDING; }, 20s, true))
            << DLBT_Downloader_GetState(h);
        EXPECT_EQ(DLBT_Downloader_GetProgress(h), 100);
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(save + "我的书架"))
        names.push_back(PathUtf8(e.path().filename()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>({"b (2).bin", "set (2)"})) << "no second copy, no stray file";
    EXPECT_FALSE(fs::exists(save + "我的书架/set (2)/set"));
}

// A task keeps the folder it was started in: with the save folder changed meanwhile, the
// restored task resumes from its half-downloaded file where its record says, and nothing
// starts from zero in the new folder.
TEST_F(EngineShelfTest, ATaskKeepsTheFolderItWasStartedIn) {
    const std::string torrent = Torrent("half.bin", 31, false, 1 << 20);  // four pieces
    std::string data = ReadFile(dir / "source/half.bin");
    std::fill(data.begin() + data.size() / 2, data.end(), '\0');
    WriteFile(save + "其它类别/half.bin", data);
    const std::string moved = dir / "new-save/";
    TheIni().SetString(kConfigSection, "savePath", moved);
    Start(TaskXml("h", "其它类别", save + "其它类别/half.bin", torrent, "0"), "");
    engine->WaitForOpens();
    ASSERT_NE(engine->DownloaderOf(RecordId("h")), nullptr);
    ASSERT_TRUE(WaitFor(
        [&] {
            engine->PollTasks(false);
            return engine->Task(RecordId("h"))->progress == 50;
        },
        20s, true))
        << engine->Task(RecordId("h"))->progress << " "
        << DLBT_Downloader_GetState(engine->DownloaderOf(RecordId("h"))) << " "
        << engine->ContentOnDisk(RecordId("h")).value_or("?");
    EXPECT_EQ(engine->ContentOnDisk(RecordId("h")).value_or(""), save + "其它类别/half.bin");
    EXPECT_FALSE(fs::exists(moved + "其它类别/half.bin"));
    // A new download goes into the new folder.
    const std::string other = Torrent("new.bin", 32);
    ASSERT_EQ(engine->StartTask("n", other, "a", "新", "其它类别", 1, "2"), 1);
    EXPECT_EQ(Task("n", "file"), moved + "其它类别/new.bin");
}

// One file, one record: a book downloaded again into the place its first copy lies takes
// a free name; two records that share a file (an old library) never move or delete it on
// behalf of one of them.
TEST_F(EngineShelfTest, AFileBelongsToOneRecord) {
    const std::string torrent = Torrent("same.bin", 41);
    Place("same.bin", save + "其它类别/same.bin");
    const std::string shared = save + "回收站/shared.bin";
    WriteFile(shared, "two records name me");
    Start("", BookXml("first", "其它类别", save + "其它类别/same.bin", torrent) +
                  BookXml("a", "回收站", shared) + BookXml("b", "回收站", shared));
    ASSERT_EQ(engine->StartTask("again", torrent, "a", "再", "其它类别", 1, "1"), 1);
    EXPECT_EQ(Task("again", "file"), save + "其它类别/same (2).bin");
    EXPECT_EQ(engine->ContentOnDisk(RecordId("again")).value_or(""), save + "其它类别/same (2).bin");
    EXPECT_EQ(ReadFile(save + "其它类别/same.bin"), ReadFile(dir / "source/same.bin"));

    engine->MoveBooks(Ids({"a"}), "古典哲学");
    Settle();
    EXPECT_EQ(Book("a", "type"), "古典哲学");
    EXPECT_EQ(Book("a", "file"), shared) << "the record moves, the file stays for the other";
    EXPECT_NE(Heard(shared), "");
    engine->DeleteBooks(Ids({"b"}));
    Settle();
    EXPECT_EQ(Book("b", "id"), "");
    EXPECT_EQ(ReadFile(shared), "two records name me");
}

// Deleting for good is a command under way until the files are gone: the book takes no
// second command meanwhile, and no companion is left behind.
TEST_F(EngineShelfTest, ADeleteForGoodIsBusyUntilItEnds) {
    const std::string torrent = Torrent("gone.bin", 51);
    Place("gone.bin", save + "我的书架/gone.bin");
    Start("", BookXml("g", "我的书架", save + "我的书架/gone.bin", torrent));
    engine->SeedShelf();
    ASSERT_TRUE(engine->IsSeeding(RecordId("g")));
    engine->DeleteBooks(Ids({"g"}));  // into the recycle bin, once the seeding has closed
    EXPECT_TRUE(engine->IsBookBusy(RecordId("g")));
    engine->DeleteBooks(Ids({"g"}));
    engine->ReadBook(RecordId("g"));
    Settle();
    EXPECT_EQ(Book("g", "type"), kRecycleBin);
    EXPECT_EQ(Book("g", "read"), "") << "a busy book is not opened";
    EXPECT_EQ(Book("g", "file"), save + "回收站/gone.bin");
    engine->DeleteBooks(Ids({"g"}));
    EXPECT_TRUE(engine->IsBookBusy(RecordId("g")));
    engine->DeleteBooks(Ids({"g"}));
    Settle();
    EXPECT_EQ(Heard().deleted, Ids({"g"})) << "deleted once";
    EXPECT_EQ(Book("g", "id"), "");
    for (const std::string& f : {save + "我的书架/gone.bin", save + "我的书架/gone.bin.dlbt",
                                 save + "回收站/gone.bin", save + "回收站/gone.bin.dlbt", torrent})
        EXPECT_FALSE(fs::exists(f)) << f;
}

// Books and tasks of one name sent into the recycle bin at once all land there, each
// under its own name, through the one queue: none fails for a name another took.
TEST_F(EngineShelfTest, MovesOfOneNameIntoOneFolderTakeTurns) {
    WriteFile(save + "古典哲学/same.pdf", "one");
    WriteFile(save + "小说传记/same.pdf", "two");
    WriteFile(save + "漫画系列/same.pdf", "three");
    Start(TaskXml("t", "漫画系列", save + "漫画系列/same.pdf", save + "torrent/none.torrent"),
          BookXml("one", "古典哲学", save + "古典哲学/same.pdf") +
              BookXml("two", "小说传记", save + "小说传记/same.pdf"));
    engine->DeleteBooks(Ids({"one"}));
    engine->MoveBooks(Ids({"two"}), kRecycleBin);
    engine->DeleteTasks(Ids({"t"}));
    Settle();
    EXPECT_TRUE(Heard().failures.empty()) << Heard().failures.front();
    std::set<std::string> files;
    for (const char* id : {"one", "two", "t"}) {
        EXPECT_EQ(Book(id, "type"), kRecycleBin) << id;
        files.insert(Book(id, "file"));
    }
    EXPECT_EQ(files, std::set<std::string>({save + "回收站/same.pdf", save + "回收站/same (2).pdf",
                                            save + "回收站/same (3).pdf"}));
    std::set<std::string> bytes;
    for (const std::string& f : files) bytes.insert(ReadFile(f));
    EXPECT_EQ(bytes, std::set<std::string>({"one", "two", "three"}));
}

// A move killed halfway left its staging copy; the engine's first job deletes it.
TEST_F(EngineShelfTest, StagingCopiesGoWhenTheEngineStarts) {
    const std::string staged = save + "古典哲学/" + kStagingPrefix + "99-big.pdf";
    WriteFile(staged, "half a copy");
    Start("", "");
    EXPECT_FALSE(fs::exists(staged));
}

TEST(EngineBooks, SameBookByFileOrTorrent) {
    struct Case {
        const char *fileA, *torrentA, *fileB, *torrentB;
        bool same;
    } cases[] = {
        {"/s/a.pdf", "/t/a.torrent", " /s/a.pdf\t", "/t/b.torrent", true},
        {"/s/a.pdf", "/t/a.torrent", "/s/b.pdf", " /t/a.torrent ", true},
        {"/s/a.pdf", "/t/a.torrent", "/s/b.pdf", "/t/b.torrent", false},
        {"/s/a.pdf", "/t/a.torrent", "/s/A.pdf", "/t/A.torrent", false},
        {"", "", "", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSameBook(c.fileA, c.torrentA, c.fileB, c.torrentB), c.same) << c.fileA << " " << c.fileB;
}

}  // namespace

namespace {

// The engine's calls come from the thread that made it; one from another thread ends the
// program at once, naming the engine, instead of racing the engine's own thread.
TEST(EngineThreads, ACallFromAnotherThreadEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testsupport::TempDir dir;
    CLibrary library;
    ASSERT_EQ(library.Open(dir / "download.xml").status, LibraryOpenStatus::kCreated);
    enginetest::EngineHarness harness(library);
    EXPECT_DEATH(std::thread([&] { harness->PollTasks(true); }).join(), "CTaskEngine was called off the thread");
    EXPECT_EQ(harness->TaskCount(), 0) << "its own thread goes on";
}

}  // namespace
