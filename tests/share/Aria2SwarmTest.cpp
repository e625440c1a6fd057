// A torrent made on the page works in another BitTorrent client: aria2c seeds it to our
// kernel, then our kernel seeds it to a second aria2c, through opentracker, all on
// 127.0.0.1 with DHT, local discovery and peer exchange off on both sides.
#include <gtest/gtest.h>
#include <signal.h>

#include "BtTestSupport.h"
#include "ShareTestSupport.h"
#include "TestSupport.h"
#include "bt/DLBT.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "share/ShareTemplates.h"
#include "ui/KXButtonImage.h"
#include "util/FileSystem.h"
#include "util/TextCodec.h"

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::FreeTcpPort;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

namespace M = MakeTorrentIds;

std::vector<std::string> Aria2Args(int listenPort, std::vector<std::string> more) {
    std::vector<std::string> args{"--no-conf=true",
                                  "--enable-dht=false",
                                  "--enable-dht6=false",
                                  "--bt-enable-lpd=false",
                                  "--enable-peer-exchange=false",
                                  "--disable-ipv6=true",
                                  "--interface=127.0.0.1",
                                  "--listen-port=" + std::to_string(listenPort),
                                  "--file-allocation=none",
                                  "--summary-interval=0",
                                  "--console-log-level=notice"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

bool IsFinished(DLBT_HANDLE h) {
    const int s = DLBT_Downloader_GetState(h);
    return s == DLBT_STATE_FINISHED || s == DLBT_STATE_SEEDING;
}

TEST(ShareSwarm, TorrentFromThePageTravelsBetweenAria2AndOurKernel) {
    TempDir dir;
    CreateDirectoryChain(dir / "seed/书/sub");
    WriteFile(dir / "seed/书/a.pdf", bttest::PatternBytes(2 * 1024 * 1024 + 321, 11));
    WriteFile(dir / "seed/书/sub/b.txt", bttest::PatternBytes(700 * 1024 + 5, 12));
    const int trackerPort = FreeTcpPort();
    TheIni().SetString(kConfigSection, "trackerUrl", bttest::Tracker::AnnounceUrl(trackerPort));

    // The torrent of the folder, typed into the page, made with the page's defaults.
    const std::string torrent = dir / "书.torrent";
    {
        sharetest::ModalAnswerer answers;
        sharetest::PageHost host;
        host.page->SetDlgItemString(M::kSource, dir / "seed/书");
        host.page->SetDlgItemString(M::kSavePath, torrent);
        host.page->Item<CKXButtonImage>(M::kMake)->click();
        ASSERT_TRUE(WaitFor([&] { return !answers.messages.empty(); }, 60s, true));
        ASSERT_EQ(answers.messages[0], "   感谢您，种子制作成功！  ");
    }
    bttest::Tracker tracker(trackerPort, {bttest::InfoHashOf(torrent)});

    // aria2c checks the data against the page's piece hashes, then seeds it.
    auto seeder = std::make_unique<ChildProcess>(
        "aria2c",
        Aria2Args(FreeTcpPort(), {"--check-integrity=true", "--seed-ratio=0.0", "-d", dir / "seed", torrent}),
        std::map<std::string, std::string>{}, dir / "aria2-seed.log");
    ASSERT_TRUE(seeder->started());

    bttest::StartQuietKernel();
    DLBT_HANDLE h = DLBT_Downloader_Initialize(Utf8ToWide(torrent).c_str(), Utf8ToWide(dir / "ours").c_str(),
                                               0, 1, 0, 0, 0, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(WaitFor([&] { return IsFinished(h); }, 120s)) << ReadFile(dir / "aria2-seed.log");
    EXPECT_EQ(ReadFile(dir / "ours/书/a.pdf"), ReadFile(dir / "seed/书/a.pdf"));
    EXPECT_EQ(ReadFile(dir / "ours/书/sub/b.txt"), ReadFile(dir / "seed/书/sub/b.txt"));

    // With aria2c's seeder gone, only our kernel has the data.
    seeder->Kill(SIGTERM);
    seeder->Wait(15s);
    seeder.reset();
    ChildProcess leecher("aria2c", Aria2Args(FreeTcpPort(), {"--seed-time=0", "-d", dir / "theirs", torrent}),
                         {}, dir / "aria2-get.log");
    EXPECT_EQ(leecher.Wait(120s), 0) << ReadFile(dir / "aria2-get.log");
    EXPECT_EQ(ReadFile(dir / "theirs/书/a.pdf"), ReadFile(dir / "seed/书/a.pdf"));
    EXPECT_EQ(ReadFile(dir / "theirs/书/sub/b.txt"), ReadFile(dir / "seed/书/sub/b.txt"));

    DLBT_Downloader_Release(h, 0);
    DLBT_Shutdown();
}

}  // namespace
