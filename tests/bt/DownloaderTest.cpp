// The kernel's typed face: UTF-8 names and paths of any length, and a downloader closed
// when its one owner goes.
#include <gtest/gtest.h>

#include "BtTestSupport.h"
#include "bt/DLBT.h"
#include "bt/Downloader.h"
#include "util/FileSystem.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

TEST(Downloader, Utf8InAndOutWithOneOwner) {
    TempDir dir;
    // Five levels of sixty characters (each name within what the kernel keeps of one): the
    // path inside the torrent is far over 260.
    std::string deep;
    for (int level = 0; level < 5; ++level) {
        std::string segment;
        for (int i = 0; i < 60; ++i) segment += "卷";
        deep += (deep.empty() ? "" : "/") + segment + std::to_string(level);
    }
    CreateDirectoryChain(dir / ("书/" + deep));
    WriteFile(dir / ("书/" + deep + "/a.bin"), bttest::PatternBytes(100000, 5));
    const std::string torrent = dir / "书.torrent";
    bttest::MakeTorrentFile(dir / "书", torrent, "");
    WriteFile(dir / "bad.torrent", "not a torrent");

    bttest::StartQuietKernel();
    DLBT_HANDLE h = nullptr;
    {
        std::optional<CDownloader> d = CDownloader::Open(torrent, dir / "dl");
        ASSERT_TRUE(d.has_value());
        h = d->Handle();
        ASSERT_TRUE(WaitFor([&] { return DownloaderFilePath(h, 0, false).has_value(); }, 10s));
        EXPECT_EQ(DownloaderTorrentName(h), "书");
        EXPECT_EQ(DownloaderInfoHash(h), bttest::InfoHashOf(torrent));
        EXPECT_EQ(DownloaderFilePath(h, 0, false), "书/" + deep + "/a.bin");
        EXPECT_EQ(DownloaderFilePath(h, 0, true), dir / ("dl/书/" + deep + "/a.bin"));
        EXPECT_EQ(DownloaderFilePath(h, 1, false), std::nullopt);
        EXPECT_EQ(DownloaderErrorText(h), std::nullopt);

        // Moved, it has still one owner.
        CDownloader moved = std::move(*d);
        EXPECT_FALSE(*d);
        EXPECT_EQ(moved.Handle(), h);
    }
    EXPECT_EQ(DLBT_Downloader_GetState(h), DLBT_STATE_UNKNOWN) << "closed when its owner went";

    EXPECT_FALSE(CDownloader::Open(dir / "bad.torrent", dir / "dl").has_value());
    {
        std::optional<CDownloader> d = CDownloader::Open(torrent, dir / "dl");
        ASSERT_TRUE(d.has_value());
        h = d->Detach();
    }
    EXPECT_NE(DLBT_Downloader_GetState(h), DLBT_STATE_UNKNOWN) << "a detached downloader stays open";
    EXPECT_EQ(DLBT_Downloader_Release(h, 0), 0);
    DLBT_Shutdown();
}

}  // namespace
