// Shutting the kernel down while a download and a torrent make are running.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "BtTestSupport.h"
#include "bt/DLBT.h"
#include "util/FileSystem.h"
#include "util/TextCodec.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// Needs no global environment: the test starts, shuts down and restarts the kernel itself.
TEST(Lifecycle, ShutdownDuringDownloadAndHashing) {
    TempDir dir;
    CreateDirectoryChain(dir / "seed");
    WriteFile(dir / "seed/big.bin", bttest::PatternBytes(16 * 1024 * 1024, 8));
    const int port = FreeTcpPort();
    bttest::MakeTorrentFile(dir / "seed/big.bin", dir / "big.torrent", bttest::Tracker::AnnounceUrl(port));
    bttest::Tracker tracker(port, {bttest::InfoHashOf(dir / "big.torrent")});
    bttest::Seeder seeder(dir / "big.torrent", dir / "seed");

    bttest::StartQuietKernel();
    // At 1 MiB/s the 16 MiB download takes about 16 s, so it is still running when the shutdown
    // below comes.
    DLBT_SetDownloadSpeedLimit(1024 * 1024);
    DLBT_HANDLE h = DLBT_Downloader_Initialize(Utf8ToWide(dir / "big.torrent").c_str(),
                                               Utf8ToWide(dir / "dl").c_str(), 0, 1, 0, 0, 0, 0);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(WaitFor([&] { return DLBT_Downloader_GetDownloadedBytes(h) > 0; }, 30s)) << seeder.Log();

    // A sparse 4 GiB file keeps the make busy for seconds without using the disk.
    const std::string huge = dir / "huge.bin";
    const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Setting the length of an empty file makes it sparse: 4 GiB at 262144-byte pieces is 16384
    // pieces to hash.
    ASSERT_EQ(::ftruncate(fd, 4LL * 1024 * 1024 * 1024), 0);
    ::close(fd);
    std::atomic<bool> hashing{false};
    std::atomic<bool> made{false};
    std::thread maker([&] {
        // The first progress report sets `hashing` through ctx, so the main thread knows the make
        // has really started.
        auto cb = [](void* ctx, int, int) {
            static_cast<std::atomic<bool>*>(ctx)->store(true);
            return 1;
        };
        DLBT_HANDLE t = DLBT_CreateTorrent(262144, Utf8ToWide(huge).c_str(), L"", L"", L"", 0, cb, &hashing);
        made = t != nullptr;
        DLBT_ReleaseTorrent(t);
    });
    // Shutting down before the make reaches hashing would not test cancelling it.
    ASSERT_TRUE(WaitFor([&] { return hashing.load(); }, 10s));

    const auto start = std::chrono::steady_clock::now();
    DLBT_Shutdown();
    maker.join();
    // The shutdown must cancel the make and return within 10 s rather than wait for all 4 GiB to
    // be hashed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_FALSE(made);                            // cancelled, not finished
    EXPECT_LT(DLBT_Downloader_GetProgress(h), 0);  // the handle died with the kernel

    // A new kernel picks the download up again.
    bttest::StartQuietKernel();
    // Resets the speed limit to 0, the value the other tests put back, so the rest of the download
    // is not held at 1 MiB/s.
    DLBT_SetDownloadSpeedLimit(0);
    h = DLBT_Downloader_Initialize(Utf8ToWide(dir / "big.torrent").c_str(), Utf8ToWide(dir / "dl").c_str(), 0,
                                   1, 0, 0, 0, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(WaitFor(
        [&] {
            const int s = DLBT_Downloader_GetState(h);
            return s == DLBT_STATE_FINISHED || s == DLBT_STATE_SEEDING;
        },
        60s));
    // The download picked up by the new kernel ends equal to the seed's file.
    EXPECT_EQ(ReadFile(dir / "dl/big.bin"), ReadFile(dir / "seed/big.bin"));
    DLBT_Shutdown();
}

}  // namespace
