// The real client, killed with SIGTERM during a download, leaves as the tray's exit
// does: the download is closed with its resume data, so a restart needs no full check,
// and download.xml is whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string_view>

#include "BtTestSupport.h"
#include "DemoSiteProcess.h"
#include "TestSupport.h"
#include "bt/DLBT.h"
#include "util/FileSystem.h"
#include "util/TextCodec.h"
#include "xml/XmlDocument.h"

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

constexpr std::size_t kBookBytes = 24u << 20;
constexpr std::size_t kBlock = 16384;

// The part of `path` that holds data: blocks not all zero (the content has none). The
// file grows as pieces land anywhere in it.
double FilledFraction(const std::string& path) {
    std::string data;
    if (!ReadWholeFile(path, data)) return 0;
    std::size_t filled = 0;
    // Each block on its own: a search running on past an empty block would read the rest of
    // the file for every block, slow enough on a mostly empty file to miss the download.
    for (std::size_t at = 0; at < std::min(data.size(), kBookBytes); at += kBlock)
        if (std::string_view(data).substr(at, kBlock).find_first_not_of('\0') != std::string_view::npos)
            ++filled;
    return static_cast<double>(filled) / static_cast<double>(kBookBytes / kBlock);
}

TEST(SignalExit, SigtermDuringADownloadKeepsItsResumeDataAndTheLibraryWhole) {
    testsupport::DemoSiteProcess site({"--no-seed"});
    ASSERT_TRUE(site.ready());
    TempDir dir;
    const std::string home = dir / "home";
    const std::string save = home + "/save/";
    const std::string torrent = dir / "book.torrent";
    std::filesystem::create_directories(dir / "seed");
    std::filesystem::create_directories(home);
    ::mkdir((dir / "run").c_str(), 0700);
    WriteFile(dir / "seed/book.bin", bttest::PatternBytes(kBookBytes, 7));
    bttest::MakeTorrentFile(dir / "seed/book.bin", torrent, site.Url("/announce"));
    bttest::Seeder seeder(torrent, dir / "seed");

    // The client on the demo site, nothing beyond loopback, downloading slowly enough to be
    // caught in the middle: the task is restarted at start-up.
    WriteFile(home + "/conf.ini", "[CONFIG]\r\nsiteRoot=" + site.Root() + "\r\nquickReadUrl=" + site.Root() +
                                      "/quickread/\r\nsavePath=" + save +
                                      "\r\nDHT=0\r\nUPnP=0\r\nLSD=0\r\nmaxDownSpeed=1024\r\n");
    WriteFile(
        home + "/download.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<DL><list><task id=\"t1\" "
        "torrent=\"" +
            torrent +
            "\" bookName=\"信号\" bookID=\"7\" author=\"作者\" type=\"其它类别\" status=\"0\" size=\"\" "
            "progress=\"0\" file=\"\"/></list><fl></fl></DL>\r\n");
    const std::map<std::string, std::string> env = {{"QUORVIA_HOME", home},
                                                    {"XDG_RUNTIME_DIR", dir / "run"},
                                                    {"XDG_CONFIG_HOME", dir / "config"},
                                                    {"XDG_DATA_HOME", dir / "data"},
                                                    {"QTWEBENGINE_DISABLE_SANDBOX", "1"}};
    const std::string content = save + "其它类别/book.bin";
    double atKill = 0;
    {
        ChildProcess client(testsupport::BinDir() + "/quorvia", {}, env, dir / "client.log");
        ASSERT_TRUE(client.started());
        ASSERT_TRUE(WaitFor(
            [&] {
                atKill = FilledFraction(content);
                return atKill >= 0.1 || !client.Running();
            },
            120s))
            << ReadFile(dir / "client.log");
        ASSERT_TRUE(client.Running()) << ReadFile(dir / "client.log");
        ASSERT_LT(atKill, 0.9) << "the download should still be running";
        client.Kill(SIGTERM);
        EXPECT_EQ(client.Wait(std::chrono::milliseconds(DLBT_SAVE_DEADLINE_MS) + 10s), 0)
            << ReadFile(dir / "client.log");
    }

    // The library is whole and still holds the task; the companion is beside the content.
    CXmlDocument library;
    ASSERT_EQ(library.Load(home + "/download.xml"), 1) << ReadFile(home + "/download.xml");
    std::string status;
    GetListItemAttribute(library, "list", "id", "t1", "status", status);
    EXPECT_EQ(status, "0");
    EXPECT_TRUE(FileExists(content + ".dlbt"));

    // A restart opens it from its resume data: no full check, and the pieces are there at once.
    const DLBT_HANDLE h = DLBT_Downloader_Initialize(Utf8ToWide(torrent).c_str(),
                                                     Utf8ToWide(save + "其它类别").c_str(), 1, 1, 0, 0, 0, 0);
    ASSERT_NE(h, nullptr);
    const int expected = std::max(1, static_cast<int>(atKill * 100) - 5);
    EXPECT_TRUE(WaitFor([&] { return DLBT_Downloader_GetProgress(h) >= expected; }, 30s))
        << DLBT_Downloader_GetProgress(h) << "% of " << expected << "%";
    EXPECT_EQ(DLBT_Downloader_GetState(h), DLBT_STATE_PAUSED);
    EXPECT_EQ(DLBT_Downloader_GetCheckCount(h), 0) << "resumed from the companion, not checked";
    DLBT_Downloader_Release(h, 0);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    bttest::StartQuietKernel();
    const int result = RUN_ALL_TESTS();
    DLBT_Shutdown();
    return result;
}
