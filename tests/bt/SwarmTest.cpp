// A real swarm on 127.0.0.1: opentracker, a seeding kernel in a quorvia-cli process and
// the downloading kernel of this process.

#include <gtest/gtest.h>
#include <signal.h>

#include "BtTestSupport.h"
#include "DemoSiteProcess.h"
#include "bt/DLBT.h"
#include "util/FileSystem.h"
#include "util/TextCodec.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

class KernelEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        bttest::StartQuietKernel();
        // What the client's start-up sets; the CLI seeder keeps the defaults, so the
        // swarm also shows that an encrypting kernel still serves a plain one.
        DLBT_SetUserAgent(L"DLBT_3.4");
        DLBT_SetEncryptSetting(1, 0);
        DLBT_SetEncryptSetting(1, 1);
    }
    void TearDown() override { DLBT_Shutdown(); }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new KernelEnvironment);

bool IsFinished(DLBT_HANDLE h) {
    const int s = DLBT_Downloader_GetState(h);
    return s == DLBT_STATE_FINISHED || s == DLBT_STATE_SEEDING;
}

// A two-file book (about 3 MiB) seeded from `seed/`, its torrent and a tracker.
class Swarm : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryChain(dir / "seed/book/sub");
        WriteFile(dir / "seed/book/a.pdf", bttest::PatternBytes(2 * 1024 * 1024 + 123, 1));
        WriteFile(dir / "seed/book/sub/b.txt", bttest::PatternBytes(900 * 1024 + 7, 2));
        port = FreeTcpPort();
        torrent = dir / "book.torrent";
        bttest::MakeTorrentFile(dir / "seed/book", torrent, bttest::Tracker::AnnounceUrl(port));
        tracker =
            std::make_unique<bttest::Tracker>(port, std::vector<std::string>{bttest::InfoHashOf(torrent)});
        seeder = std::make_unique<bttest::Seeder>(torrent, dir / "seed");
    }

    void TearDown() override {
        DLBT_SetDownloadSpeedLimit(0);
        for (DLBT_HANDLE h : opened) DLBT_Downloader_Release(h, 0);  // -1 for those already released
    }
    DLBT_HANDLE Open(const std::string& save) {
        DLBT_HANDLE h = DLBT_Downloader_Initialize(Utf8ToWide(torrent).c_str(), Utf8ToWide(save).c_str(), 0,
                                                   1, 0, 0, 0, 0);
        if (h) opened.push_back(h);
        return h;
    }
    void ExpectSameData(const std::string& folder) {
        EXPECT_EQ(ReadFile(folder + "/book/a.pdf"), ReadFile(dir / "seed/book/a.pdf"));
        EXPECT_EQ(ReadFile(folder + "/book/sub/b.txt"), ReadFile(dir / "seed/book/sub/b.txt"));
    }

    TempDir dir;
    int port = 0;
    std::string torrent;
    std::unique_ptr<bttest::Tracker> tracker;
    std::unique_ptr<bttest::Seeder> seeder;
    std::vector<DLBT_HANDLE> opened;
};

// Download (slowed so it can be watched), pause, resume, finish with identical bytes;
// the getters describe the torrent and its peer.
TEST_F(Swarm, DownloadsPausesResumesAndFinishes) {
    DLBT_SetDownloadSpeedLimit(600 * 1024);
    DLBT_HANDLE h = Open(dir / "dl");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Open(dir / "dl"), nullptr);  // already open

    wchar_t text[256];
    ASSERT_EQ(DLBT_Downloader_GetInfoHash(h, text, 256), 0);
    EXPECT_EQ(WideToUtf8(text), bttest::InfoHashOf(torrent));
    ASSERT_EQ(DLBT_Downloader_GetTorrentName(h, text, 256), 0);
    EXPECT_EQ(WideToUtf8(text), "book");
    EXPECT_EQ(DLBT_Downloader_GetTotalFileSize(h), 2 * 1024 * 1024 + 123 + 900 * 1024 + 7);
    EXPECT_EQ(DLBT_Downloader_GetPieceSize(h), 262144);
    EXPECT_EQ(DLBT_Downloader_GetPieceCount(h), 12);
    ASSERT_EQ(DLBT_Downloader_GetFileCount(h), 2);
    EXPECT_EQ(DLBT_Downloader_GetFileSize(h, 1), 900 * 1024 + 7);
    ASSERT_EQ(DLBT_Downloader_GetFilePathName(h, 1, text, 256, 0), 0);
    EXPECT_EQ(WideToUtf8(text), "book/sub/b.txt");
    ASSERT_EQ(DLBT_Downloader_GetFilePathName(h, 1, text, 256, 1), 0);
    EXPECT_EQ(WideToUtf8(text), dir / "dl/book/sub/b.txt");
    EXPECT_EQ(DLBT_Downloader_GetFilePathName(h, 1, text, 5, 1), -1);  // buffer too small

    // The seeder shows up in the peer list while data flows.
    ASSERT_TRUE(WaitFor(
        [&] {
            DLBT_PEER_INFO* list = nullptr;
            const int n = DLBT_GetDownloaderPeerInfoList(h, &list);
            bool seen = false;  // both ends may have dialled: one address, one or two links
            for (int i = 0; i < n; ++i)
                seen = seen || (WideToUtf8(list[i].ip) == "127.0.0.1" && list[i].downloadedBytes > 0);
            DLBT_FreeDownloaderPeerInfoList(list);
            return seen;
        },
        30s))
        << seeder->Log();
    EXPECT_EQ(DLBT_Downloader_GetState(h), DLBT_STATE_DOWNLOADING);
    int connected = -1, seeds = -1;
    EXPECT_EQ(DLBT_Downloader_GetPeerNums(h, &connected, nullptr, &seeds, nullptr, nullptr, nullptr), 0);
    EXPECT_GE(connected, 1);
    EXPECT_GE(seeds, 1);

    ASSERT_EQ(DLBT_Downloader_Pause(h), 0);
    EXPECT_EQ(DLBT_Downloader_IsPaused(h), 1);
    EXPECT_EQ(DLBT_Downloader_GetState(h), DLBT_STATE_PAUSED);
    // A paused download drops its peers; blocks that arrived before are written by then.
    ASSERT_TRUE(WaitFor(
        [&] {
            int peers = -1;
            DLBT_Downloader_GetPeerNums(h, &peers, nullptr, nullptr, nullptr, nullptr, nullptr);
            return peers == 0;
        },
        30s));
    const auto pausedAt = DLBT_Downloader_GetDownloadedBytes(h);
    WaitFor([] { return false; }, 1000ms);
    EXPECT_EQ(DLBT_Downloader_GetDownloadedBytes(h), pausedAt);
    EXPECT_LT(DLBT_Downloader_GetProgress(h), 100);

    DLBT_SetDownloadSpeedLimit(0);
    ASSERT_EQ(DLBT_Downloader_Resume(h), 0);
    EXPECT_EQ(DLBT_Downloader_IsPaused(h), 0);
    ASSERT_TRUE(WaitFor([&] { return IsFinished(h); }, 60s)) << seeder->Log();
    EXPECT_EQ(DLBT_Downloader_GetProgress(h), 100);
    EXPECT_EQ(DLBT_Downloader_GetDownloadedBytes(h), DLBT_Downloader_GetTotalFileSize(h));
    EXPECT_TRUE(WaitFor([&] { return DLBT_Downloader_GetFileProgress(h, 0) == 1.0; }, 5s));
    DLBT_KERNEL_INFO info{};
    ASSERT_EQ(DLBT_GetKernelInfo(&info), 0);
    EXPECT_NE(info.port, 0);
    EXPECT_EQ(info.dhtStarted, 0);

    ASSERT_EQ(DLBT_Downloader_Release(h, 0), 0);
    ExpectSameData(dir / "dl");
    EXPECT_TRUE(FileExists(dir / "dl/book.dlbt"));
    EXPECT_EQ(DLBT_Downloader_GetState(h), DLBT_STATE_UNKNOWN);
    EXPECT_EQ(DLBT_Downloader_Release(h, 0), -1);
}

// A finished download reopened with its companion is not hashed again; without the
// companion it is. Giving the content itself as the save path (as the shelf does) finds
// the same data. Releasing with delete removes data and companion.
TEST_F(Swarm, CompanionAvoidsRecheck) {
    DLBT_HANDLE h = Open(dir / "dl");
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsFinished(h); }, 60s)) << seeder->Log();
    ASSERT_EQ(DLBT_Downloader_Release(h, 0), 0);
    ASSERT_TRUE(FileExists(dir / "dl/book.dlbt"));

    h = Open(dir / "dl/book");  // the content folder itself
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsFinished(h); }, 30s));
    EXPECT_EQ(DLBT_Downloader_GetCheckCount(h), 0);
    ASSERT_EQ(DLBT_Downloader_Release(h, 0), 0);

    ::unlink((dir / "dl/book.dlbt").c_str());
    h = Open(dir / "dl");
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsFinished(h); }, 30s));
    EXPECT_GE(DLBT_Downloader_GetCheckCount(h), 1);

    ::unlink((dir / "dl/book.dlbt").c_str());
    DLBT_PreShutdown();  // writes every companion, then pauses the session
    EXPECT_TRUE(FileExists(dir / "dl/book.dlbt"));
    ASSERT_EQ(DLBT_Downloader_Release(h, 1), 0);
    EXPECT_TRUE(WaitFor([&] { return !FileExists(dir / "dl/book/a.pdf"); }, 10s));
    EXPECT_FALSE(FileExists(dir / "dl/book.dlbt"));

    // The kernel starts again after a shutdown.
    DLBT_Shutdown();
    bttest::StartQuietKernel();
}

// A download cut off (the program killed) leaves pieces on disk that its companion, saved
// earlier, does not list. Reopened, they are found on disk and hashed, not fetched again
// and not the whole content checked: it finishes with no seeder left.
TEST_F(Swarm, CompanionTopsUpFromDisk) {
    DLBT_SetDownloadSpeedLimit(600 * 1024);
    DLBT_HANDLE h = Open(dir / "dl");
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(WaitFor([&] { return DLBT_Downloader_GetProgress(h) >= 25; }, 60s)) << seeder->Log();
    ASSERT_EQ(DLBT_Downloader_Release(h, 0), 0);  // writes the companion of a quarter
    const std::string early = ReadFile(dir / "dl/book.dlbt");
    ASSERT_FALSE(early.empty());
    DLBT_SetDownloadSpeedLimit(0);
    h = Open(dir / "dl");
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsFinished(h); }, 60s)) << seeder->Log();
    ASSERT_EQ(DLBT_Downloader_Release(h, 0), 0);

    seeder.reset();
    WriteFile(dir / "dl/book.dlbt", early);  // as if killed before any later save
    h = Open(dir / "dl");
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsFinished(h); }, 30s)) << DLBT_Downloader_GetProgress(h);
    EXPECT_EQ(DLBT_Downloader_GetCheckCount(h), 0);
    EXPECT_EQ(DLBT_Downloader_GetDownloadedBytes(h), DLBT_Downloader_GetTotalFileSize(h));

    // Bytes changed on disk are not taken: only what hashes right counts. (Every byte is
    // changed, since which pieces the early companion holds depends on the download order.)
    ASSERT_EQ(DLBT_Downloader_Release(h, 0), 0);
    WriteFile(dir / "dl/book.dlbt", early);
    for (const char* name : {"dl/book/a.pdf", "dl/book/sub/b.txt"}) {
        std::string data = ReadFile(dir / name);
        for (char& c : data) c = static_cast<char>(c ^ 0x55);
        WriteFile(dir / name, data);
    }
    h = Open(dir / "dl");
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(WaitFor([&] { return DLBT_Downloader_GetState(h) == DLBT_STATE_DOWNLOADING; }, 30s))
        << DLBT_Downloader_GetState(h) << " " << DLBT_Downloader_GetProgress(h);
    EXPECT_GE(DLBT_Downloader_GetProgress(h), 20);
    EXPECT_LT(DLBT_Downloader_GetProgress(h), 60);
}

// A seeder gone mid-download: no peer, so no speed either (not an average fading out
// over a minute, which the list would show with a remaining time).
TEST_F(Swarm, NoPeersNoSpeed) {
    // Slow enough that the book is still far from whole when the seeder has gone, however
    // long a loaded machine takes to notice the speed and end the seeder.
    DLBT_SetDownloadSpeedLimit(100 * 1024);
    DLBT_HANDLE h = Open(dir / "dl");
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(WaitFor([&] { return DLBT_Downloader_GetDownloadSpeed(h) > 30 * 1024; }, 60s))
        << seeder->Log();
    seeder.reset();
    ASSERT_TRUE(WaitFor(
        [&] {
            int peers = -1;
            DLBT_Downloader_GetPeerNums(h, &peers, nullptr, nullptr, nullptr, nullptr, nullptr);
            return peers == 0;
        },
        30s));
    EXPECT_TRUE(WaitFor([&] { return DLBT_Downloader_GetDownloadSpeed(h) == 0; }, 2s))
        << DLBT_Downloader_GetDownloadSpeed(h);
    EXPECT_EQ(DLBT_Downloader_GetUploadSpeed(h), 0);
    EXPECT_LT(DLBT_Downloader_GetProgress(h), 100);
}

// The seeder and the site (its tracker) both restart, and the tracker has forgotten every
// peer: the stalled download asks it again within a minute or so, not at its regular
// announce minutes away, and finishes by itself.
TEST_F(Swarm, StalledDownloadFindsReturningSeeder) {
    auto site = std::make_unique<DemoSiteProcess>();
    ASSERT_TRUE(site->ready());
    const int sitePort = site->port();
    const std::string siteTorrent = dir / "site.torrent";
    bttest::MakeTorrentFile(dir / "seed/book", siteTorrent, site->Url("/announce"));
    seeder.reset();
    ::unlink((dir / "seed/book.dlbt").c_str());  // it names the other torrent's tracker
    seeder = std::make_unique<bttest::Seeder>(siteTorrent, dir / "seed");
    DLBT_SetDownloadSpeedLimit(600 * 1024);
    DLBT_HANDLE h = DLBT_Downloader_Initialize(Utf8ToWide(siteTorrent).c_str(),
                                               Utf8ToWide(dir / "dl").c_str(), 0, 1, 0, 0, 0, 0);
    ASSERT_NE(h, nullptr);
    opened.push_back(h);
    ASSERT_TRUE(WaitFor([&] { return DLBT_Downloader_GetProgress(h) >= 20; }, 60s)) << seeder->Log();
    seeder.reset();
    site.reset();
    DLBT_SetDownloadSpeedLimit(0);
    ASSERT_TRUE(WaitFor(
        [&] {
            int peers = -1;
            DLBT_Downloader_GetPeerNums(h, &peers, nullptr, nullptr, nullptr, nullptr, nullptr);
            return peers == 0;
        },
        30s));
    site = std::make_unique<DemoSiteProcess>(std::vector<std::string>{"--no-seed"}, sitePort);
    ASSERT_TRUE(site->ready());
    // Without its companion the seeder does not remember the downloader either: only the
    // tracker can bring them together.
    ::unlink((dir / "seed/book.dlbt").c_str());
    seeder = std::make_unique<bttest::Seeder>(siteTorrent, dir / "seed");
    EXPECT_TRUE(WaitFor([&] { return IsFinished(h); }, 150s)) << DLBT_Downloader_GetProgress(h);
}

// A seeder whose companion vouches for a byte that changed on disk sends one wrong piece:
// the download keeps the other pieces, throws that one away, and takes it again from an
// honest seeder, ending byte for byte right (pieces are hashed as they are written).
TEST_F(Swarm, WrongPieceIsFetchedAgain) {
    seeder.reset();
    CreateDirectoryChain(dir / "bad/book/sub");
    WriteFile(dir / "bad/book/a.pdf", ReadFile(dir / "seed/book/a.pdf"));
    WriteFile(dir / "bad/book/sub/b.txt", ReadFile(dir / "seed/book/sub/b.txt"));
    {
        // Seen complete once, so its companion says every piece is there.
        ChildProcess check(BinDir() + "/quorvia-cli", {"download", torrent, "--save", dir / "bad", "--local"},
                           {}, dir / "check.log");
        ASSERT_EQ(check.Wait(60s), 0) << ReadFile(dir / "check.log");
        ASSERT_TRUE(FileExists(dir / "bad/book.dlbt"));
    }
    std::string bytes = ReadFile(dir / "bad/book/a.pdf");
    bytes[3 * 262144 + 1000] ^= 0x5a;  // inside piece 3
    WriteFile(dir / "bad/book/a.pdf", bytes);
    ChildProcess liar(
        BinDir() + "/quorvia-cli",
        {"download", torrent, "--save", dir / "bad", "--bind", "127.0.0.5", "--seed-seconds", "600"}, {},
        dir / "liar.log");
    ASSERT_TRUE(WaitFor([&] { return ReadFile(dir / "liar.log").find("seeding") != std::string::npos; }, 60s))
        << ReadFile(dir / "liar.log");

    DLBT_HANDLE h = Open(dir / "dl");
    ASSERT_NE(h, nullptr);
    const auto total = DLBT_Downloader_GetTotalFileSize(h);
    // Every piece but the wrong one passes, and the peer that sent it is dropped.
    ASSERT_TRUE(WaitFor(
        [&] {
            int peers = -1;
            DLBT_Downloader_GetPeerNums(h, &peers, nullptr, nullptr, nullptr, nullptr, nullptr);
            return DLBT_Downloader_GetDownloadedBytes(h) == total - 262144 && peers == 0;
        },
        60s))
        << DLBT_Downloader_GetDownloadedBytes(h) << " of " << total << "\n"
        << ReadFile(dir / "liar.log");
    EXPECT_FALSE(IsFinished(h));

    seeder = std::make_unique<bttest::Seeder>(torrent, dir / "seed");
    ASSERT_TRUE(WaitFor([&] { return IsFinished(h); }, 90s)) << seeder->Log();
    ASSERT_EQ(DLBT_Downloader_Release(h, 0), 0);
    ExpectSameData(dir / "dl");
}

// The book's file deleted, or replaced by another, from outside while it downloads: what
// was written into the old file is not counted as the book's, and the download ends whole
// and right all the same.
TEST_F(Swarm, FileDeletedOrReplacedMidDownloadEndsWhole) {
    const std::string seedA = ReadFile(dir / "seed/book/a.pdf");
    const std::string seedB = ReadFile(dir / "seed/book/sub/b.txt");
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "deleted");
        const std::string save = dir / (replace ? "replaced" : "deleted");
        DLBT_SetDownloadSpeedLimit(400 * 1024);
        DLBT_HANDLE h = Open(save);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(WaitFor([&] { return DLBT_Downloader_GetProgress(h) >= 30; }, 60s)) << seeder->Log();
        const std::string a = save + "/book/a.pdf";
        const int checks = DLBT_Downloader_GetCheckCount(h);
        if (replace) {
            WriteFile(a + ".new", bttest::PatternBytes(seedA.size(), 99));
            ASSERT_EQ(::rename((a + ".new").c_str(), a.c_str()), 0);
        } else {
            ASSERT_EQ(::unlink(a.c_str()), 0);
        }
        DLBT_SetDownloadSpeedLimit(0);
        EXPECT_TRUE(WaitFor([&] { return IsFinished(h) && ReadFile(a) == seedA; }, 60s))
            << DLBT_Downloader_GetState(h) << " " << DLBT_Downloader_GetProgress(h);
        EXPECT_TRUE(ReadFile(save + "/book/sub/b.txt") == seedB);
        EXPECT_GT(DLBT_Downloader_GetCheckCount(h), checks) << "the files were checked again";
        ASSERT_EQ(DLBT_Downloader_Release(h, 0), 0);
    }
}

// The headless CLI download completes, writes identical bytes and exits 0.
TEST_F(Swarm, CliDownload) {
    ChildProcess cli(BinDir() + "/quorvia-cli", {"download", torrent, "--save", dir / "cli", "--local"}, {},
                     dir / "cli.log");
    EXPECT_EQ(cli.Wait(60s), 0) << ReadFile(dir / "cli.log");
    ExpectSameData(dir / "cli");
    EXPECT_NE(ReadFile(dir / "cli.log").find("100%"), std::string::npos);
}

// Bound to one address, the kernel also dials out and announces from it, so a peer and
// the tracker see that address, not the loopback's usual one.
TEST_F(Swarm, BoundKernelDialsFromItsAddress) {
    seeder.reset();
    DLBT_SetUploadSpeedLimit(600 * 1024);  // this process seeds, slowly enough to be watched
    DLBT_HANDLE h = Open(dir / "seed");
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsFinished(h); }, 30s));
    ChildProcess cli(BinDir() + "/quorvia-cli",
                     {"download", torrent, "--save", dir / "cli", "--bind", "127.0.0.5"}, {},
                     dir / "cli.log");
    std::vector<std::string> seen;
    EXPECT_TRUE(WaitFor(
        [&] {
            DLBT_PEER_INFO* list = nullptr;
            const int n = DLBT_GetDownloaderPeerInfoList(h, &list);
            // Only peers served: a peer still being dialled (the stopped seeder, say) is not one.
            for (int i = 0; i < n; ++i)
                if (list[i].uploadedBytes > 0) seen.push_back(WideToUtf8(list[i].ip));
            DLBT_FreeDownloaderPeerInfoList(list);
            return !seen.empty();
        },
        30s))
        << ReadFile(dir / "cli.log");
    for (const auto& ip : seen) EXPECT_EQ(ip, "127.0.0.5");
    DLBT_SetUploadSpeedLimit(0);
    EXPECT_EQ(cli.Wait(60s), 0) << ReadFile(dir / "cli.log");
    ExpectSameData(dir / "cli");
}

}  // namespace
