// quorvia-cli shelf, the real program against opentracker and aria2c on 127.0.0.1: it
// seeds a shelved book, finishes an unfinished task onto the shelf, ends cleanly on
// SIGTERM, and it and the client refuse to run beside each other.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "BtTestSupport.h"
#include "TestSupport.h"
#include "library/LibraryRecords.h"
#include "util/FolderLock.h"
#include "xml/XmlDocument.h"

using namespace std::chrono_literals;
using testsupport::BinDir;
using testsupport::ChildProcess;
using testsupport::FreeTcpPort;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

std::vector<std::string> Aria2Args(std::vector<std::string> more) {
    std::vector<std::string> args{"--no-conf=true",
                                  "--enable-dht=false",
                                  "--enable-dht6=false",
                                  "--bt-enable-lpd=false",
                                  "--enable-peer-exchange=false",
                                  "--disable-ipv6=true",
                                  "--interface=127.0.0.1",
                                  "--listen-port=" + std::to_string(FreeTcpPort()),
                                  "--file-allocation=none",
                                  "--summary-interval=0",
                                  "--console-log-level=notice"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

bool Contains(const std::string& file, const std::string& text) {
    return ReadFile(file).find(text) != std::string::npos;
}

class ShelfCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(save + "我的书架");
        std::filesystem::create_directories(save + "其它类别");
        std::filesystem::create_directories(dir / "seed");
        // The shelved book, complete on the shelf.
        WriteFile(save + "我的书架/a.bin", bttest::PatternBytes(700 * 1024 + 3, 21));
        bttest::MakeTorrentFile(save + "我的书架/a.bin", dir / "a.torrent",
                                bttest::Tracker::AnnounceUrl(port));
        // The unfinished task: aria2c has all of it, the shelf none.
        WriteFile(dir / "seed/b.bin", bttest::PatternBytes(900 * 1024 + 7, 22));
        bttest::MakeTorrentFile(dir / "seed/b.bin", dir / "b.torrent", bttest::Tracker::AnnounceUrl(port));
        tracker = std::make_unique<bttest::Tracker>(
            port, std::vector<std::string>{bttest::InfoHashOf(dir / "a.torrent"),
                                           bttest::InfoHashOf(dir / "b.torrent")});
        WriteFile(home / "conf.ini", "[CONFIG]\nsavePath=" + save + "\nDHT=0\nUPnP=0\nLSD=0\n");
        WriteFile(
            home / "download.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<DL><list>"
            "<task id=\"b\" torrent=\"" +
                dir / "b.torrent" +
                "\" bookName=\"乙\" bookID=\"2\" author=\"y\" type=\"其它类别\" status=\"0\" size=\"900 KB\" "
                "progress=\"0\" file=\"" +
                save + "其它类别/b.bin\"/></list><fl><f id=\"a\" torrent=\"" + dir / "a.torrent" +
                "\" bookName=\"甲\" bookID=\"1\" author=\"x\" type=\"我的书架\" file=\"" + save +
                "我的书架/a.bin\" date=\"2024-01-01\"/></fl></DL>\r\n");
    }
    std::map<std::string, std::string> Env() const { return {{"QUORVIA_HOME", home.path()}}; }
    // The client's own environment: its single-instance channel and settings in the test's folders.
    std::map<std::string, std::string> ClientEnv() const {
        ::mkdir((dir / "run").c_str(), 0700);
        auto env = Env();
        env["XDG_RUNTIME_DIR"] = dir / "run";
        env["XDG_CONFIG_HOME"] = dir / "config";
        env["XDG_DATA_HOME"] = dir / "data";
        return env;
    }
    std::unique_ptr<ChildProcess> Shelf(const std::string& log) {
        return std::make_unique<ChildProcess>(
            BinDir() + "/quorvia-cli", std::vector<std::string>{"shelf", "--interval", "1"}, Env(), log);
    }

    TempDir dir;
    TempDir home;
    const std::string save = dir / "save/";
    const int port = FreeTcpPort();
    std::unique_ptr<bttest::Tracker> tracker;
};

TEST_F(ShelfCliTest, SeedsTheShelfFinishesTheTaskAndEndsOnSigterm) {
    ChildProcess seeder(
        "aria2c",
        Aria2Args({"--check-integrity=true", "--seed-ratio=0.0", "-d", dir / "seed", dir / "b.torrent"}), {},
        dir / "aria2-seed.log");
    ASSERT_TRUE(seeder.started());
    auto shelf = Shelf(dir / "shelf.log");
    ASSERT_TRUE(WaitFor([&] { return Contains(dir / "shelf.log", "seeding: 1"); }, 30s))
        << ReadFile(dir / "shelf.log");

    // The shelved book reaches another client from the shelf alone.
    ChildProcess leecher("aria2c", Aria2Args({"--seed-time=0", "-d", dir / "theirs", dir / "a.torrent"}), {},
                         dir / "aria2-get.log");
    EXPECT_EQ(leecher.Wait(120s), 0) << ReadFile(dir / "aria2-get.log") << ReadFile(dir / "shelf.log");
    EXPECT_EQ(ReadFile(dir / "theirs/a.bin"), ReadFile(save + "我的书架/a.bin"));

    // The task finishes from aria2c onto the shelf, and goes on seeding.
    ASSERT_TRUE(WaitFor([&] { return Contains(dir / "shelf.log", "shelved: 《乙》"); }, 120s))
        << ReadFile(dir / "shelf.log") << ReadFile(dir / "aria2-seed.log");
    EXPECT_EQ(ReadFile(save + "其它类别/b.bin"), ReadFile(dir / "seed/b.bin"));

    // Beside it, neither a second shelf nor the client runs.
    ChildProcess second(BinDir() + "/quorvia-cli", {"shelf"}, Env(), dir / "second.log");
    EXPECT_EQ(second.Wait(30s), 1);
    EXPECT_TRUE(Contains(dir / "second.log", "is running for the program folder"))
        << ReadFile(dir / "second.log");
    {
        ChildProcess client(BinDir() + "/quorvia", {}, ClientEnv(), dir / "client.log");
        // It says why before its message box waits for the user.
        EXPECT_TRUE(WaitFor(
            [&] { return Contains(dir / "client.log", "quorvia-cli shelf 正在使用程序文件夹"); }, 60s))
            << ReadFile(dir / "client.log");
        client.Kill(SIGKILL);
        client.Wait(10s);
    }

    shelf->Kill(SIGTERM);
    EXPECT_EQ(shelf->Wait(60s), 0) << ReadFile(dir / "shelf.log");
    EXPECT_TRUE(Contains(dir / "shelf.log", "ended"));
    CXmlDocument doc;
    ASSERT_EQ(doc.Load(home / "download.xml"), 1);
    EXPECT_TRUE(ReadTaskRecords(doc).empty());
    const std::vector<tag_BookRecord> books = ReadBookRecords(doc);
    ASSERT_EQ(books.size(), 2u);
    EXPECT_EQ(books[1].id, "b");
    EXPECT_EQ(books[1].type, "其它类别");
    EXPECT_EQ(books[1].file, save + "其它类别/b.bin");
}

// While the client holds the program folder, the shelf does not start.
TEST_F(ShelfCliTest, RefusesWhileTheClientRuns) {
    CFolderLock client(home.path() + "/");
    ASSERT_EQ(client.Acquire(), CFolderLock::State::kOurs);
    auto shelf = Shelf(dir / "refused.log");
    EXPECT_EQ(shelf->Wait(30s), 1);
    EXPECT_TRUE(Contains(dir / "refused.log", "is running for the program folder"))
        << ReadFile(dir / "refused.log");
    EXPECT_EQ(ReadFile(home / "download.xml").find("status=\"0\"") != std::string::npos, true)
        << "the library is left alone";
}

// While the shelf runs, the client says why; once the user has closed its message it ends
// with status 1 and leaves the library to the shelf.
TEST_F(ShelfCliTest, ClientRefusesWhileTheShelfRuns) {
    auto shelf = Shelf(dir / "shelf.log");
    ASSERT_TRUE(WaitFor([&] { return Contains(dir / "shelf.log", "tasks: 1"); }, 30s))
        << ReadFile(dir / "shelf.log");
    ChildProcess client(BinDir() + "/quorvia", {}, ClientEnv(), dir / "client.log");
    ASSERT_TRUE(
        WaitFor([&] { return Contains(dir / "client.log", "quorvia-cli shelf 正在使用程序文件夹"); }, 60s))
        << ReadFile(dir / "client.log");
    // Enter on the message box, once it is on the screen.
    int status = -1;
    EXPECT_TRUE(WaitFor(
        [&] {
            ChildProcess press("xdotool",
                               {"search", "--sync", "--onlyvisible", "--pid", std::to_string(client.pid()),
                                ".*", "windowfocus", "--sync", "key", "Return"},
                               {}, dir / "xdotool.log");
            press.Wait(20s);
            status = client.Wait(2s);
            return status != -1;
        },
        60s))
        << ReadFile(dir / "xdotool.log");
    EXPECT_EQ(status, 1) << ReadFile(dir / "client.log");
    EXPECT_TRUE(shelf->Running()) << "the shelf goes on";

    shelf->Kill(SIGTERM);
    EXPECT_EQ(shelf->Wait(60s), 0) << ReadFile(dir / "shelf.log");
}

}  // namespace
