#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "BtTestSupport.h"
#include "bt/DLBT.h"
#include "bt/NewTorrent.h"
#include "bt/TorrentSummary.h"
#include "bt/TrackerTiers.h"
#include "util/FileSystem.h"
#include "util/TextCodec.h"
#include "util/Version.h"

using namespace testsupport;

namespace {

std::string FixedBytes(std::size_t n, unsigned mul, unsigned add, unsigned mod) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * mul + add) % mod);
    return s;
}

TorrentSummary Summary(const std::string& path) {
    TorrentSummary s;
    std::string error;
    EXPECT_TRUE(ReadTorrentSummary(path, s, error)) << error;
    return s;
}

}  // namespace

// Expected hashes come from an independent bencode + SHA-1 script over the same bytes
// and piece size (262144): a single file and a folder with a sub-folder.
TEST(TorrentMaker, InfoHashMatchesIndependentTool) {
    TempDir dir;
    WriteFile(dir / "fixed.bin", FixedBytes(600000, 31, 7, 256));
    CreateDirectoryChain(dir / "fixedfolder/sub");
    WriteFile(dir / "fixedfolder/a.bin", FixedBytes(300000, 31, 7, 256));
    WriteFile(dir / "fixedfolder/sub/b.bin", FixedBytes(100000, 1, 0, 251));
    const struct {
        std::string source;
        std::string hash;
        int pieces;
    } cases[] = {{"fixed.bin", "4b7a3d08731f94cd939b90039b7781a2006ddac2", 3},
                 {"fixedfolder", "720285e0239ff02b4b321467c4c4dff802a6207e", 2}};
    for (const auto& c : cases) {
        bttest::MakeTorrentFile(dir / c.source, dir / (c.source + ".torrent"), "");
        const auto s = Summary(dir / (c.source + ".torrent"));
        EXPECT_EQ(s.infoHash, c.hash) << c.source;
        EXPECT_EQ(s.pieceCount, c.pieces);
        EXPECT_EQ(s.pieceSize, 262144);
        EXPECT_EQ(s.name, c.source);
    }
}

// Publisher, remark, creator, date and tiers land in the file; a second make to the same
// path replaces the first.
TEST(TorrentMaker, WritesMetadataAndTrackerTiers) {
    TempDir dir;
    WriteFile(dir / "书.pdf", bttest::PatternBytes(70000, 1));
    for (const char* remark : {"first", "第二次"}) {
        std::optional<CNewTorrent> t = CNewTorrent::Make(dir / "书.pdf", 262144, {"张三", "", remark, false});
        ASSERT_TRUE(t);
        EXPECT_EQ(AddTrackerTiers(*t, "http://site/announce", "a|b\n\n  c  \n"), 0);
        ASSERT_TRUE(t->Save(dir / "out.torrent"));
        t.reset();
        const auto s = Summary(dir / "out.torrent");
        EXPECT_EQ(s.comment, remark);
        EXPECT_EQ(s.publisher, "张三");
        EXPECT_EQ(s.createdBy, GetProductNameAndVersion());
        EXPECT_GT(s.creationDate, 1600000000);
        EXPECT_EQ(s.trackerTiers,
                  (std::vector<std::vector<std::string>>{{"http://site/announce"}, {"a", "b"}, {"c"}}));
    }
}

TEST(TrackerTiers, Table) {
    using V = std::vector<TrackerTierEntry>;
    const std::string site = "http://site/announce";
    const struct {
        const char* user;
        V expected;
    } cases[] = {
        {"", V{{site, 0}}},
        {"a|b\n\n  c  ", V{{site, 0}, {"a", 1}, {"b", 1}, {"c", 2}}},
        {"   \n\r\n\r\nx", V{{site, 0}, {"x", 1}}},  // blank and CR-only lines use no tier
        {"x||y", V{{site, 0}, {"x", 1}, {"y", 1}}},
        {"|x|", V{{site, 0}, {"x", 1}}},
        {"|\ny", V{{site, 0}, {"y", 2}}},  // a line of only "|" still uses its tier
        {"a | b\r\nc|d", V{{site, 0}, {"a ", 1}, {" b", 1}, {"c", 2}, {"d", 2}}},  // spaces by "|" stay
    };
    for (const auto& c : cases) EXPECT_EQ(SplitTrackerTiers(site, c.user), c.expected) << c.user;
}

// Sources the maker cannot use give no handle; handles that do not exist are refused.
TEST(TorrentMaker, RefusesBadInput) {
    TempDir dir;
    CreateDirectoryChain(dir / "emptyfolder");
    WriteFile(dir / "empty.bin", "");
    WriteFile(dir / "ok.bin", "data");
    for (const std::string& source : {dir / "missing", dir / "emptyfolder", dir / "empty.bin", std::string()})
        EXPECT_EQ(DLBT_CreateTorrent(262144, Utf8ToWide(source).c_str(), L"", L"", L"", 0, nullptr, nullptr),
                  nullptr)
            << source;
    EXPECT_EQ(
        DLBT_CreateTorrent(1000, Utf8ToWide(dir / "ok.bin").c_str(), L"", L"", L"", 0, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(DLBT_AddTracker(reinterpret_cast<DLBT_HANDLE>(0x12345), L"http://x/announce", 0), -1);
    EXPECT_EQ(DLBT_SaveTorrentFile(reinterpret_cast<DLBT_HANDLE>(0x12345), L"/tmp/x.torrent", 0), -1);
    DLBT_ReleaseTorrent(nullptr);
}

// A failed save leaves the file that stood at the path; a save into a missing folder fails.
TEST(TorrentMaker, FailedSaveKeepsExistingFile) {
    TempDir dir;
    WriteFile(dir / "ok.bin", "data");
    DLBT_HANDLE t =
        DLBT_CreateTorrent(262144, Utf8ToWide(dir / "ok.bin").c_str(), L"", L"", L"", 0, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(DLBT_SaveTorrentFile(t, Utf8ToWide(dir / "no/such/folder/x.torrent").c_str(), 0), -1);
    // A folder standing at the target: the rename fails, the folder and its file stay.
    CreateDirectoryChain(dir / "taken.torrent");
    WriteFile(dir / "taken.torrent/keep", "keep");
    EXPECT_EQ(DLBT_SaveTorrentFile(t, Utf8ToWide(dir / "taken.torrent").c_str(), 0), -1);
    EXPECT_EQ(ReadFile(dir / "taken.torrent/keep"), "keep");
    DLBT_ReleaseTorrent(t);
    EXPECT_EQ(DLBT_SaveTorrentFile(t, Utf8ToWide(dir / "after.torrent").c_str(), 0), -1);  // released
}

// Progress reaches (n, n); returning 0 from the callback cancels the make.
TEST(TorrentMaker, ProgressAndCancel) {
    TempDir dir;
    WriteFile(dir / "big.bin", bttest::PatternBytes(8 * 262144 + 5, 3));
    struct Seen {
        int last = -1, total = -1, calls = 0;
        bool cancel = false;
    };
    auto cb = [](void* ctx, int done, int total) {
        auto* s = static_cast<Seen*>(ctx);
        s->last = done;
        s->total = total;
        ++s->calls;
        return s->cancel ? 0 : 1;
    };
    Seen seen;
    DLBT_HANDLE t =
        DLBT_CreateTorrent(262144, Utf8ToWide(dir / "big.bin").c_str(), L"", L"", L"", 0, cb, &seen);
    ASSERT_NE(t, nullptr);
    DLBT_ReleaseTorrent(t);
    EXPECT_EQ(seen.total, 9);
    EXPECT_EQ(seen.last, 9);

    Seen stop;
    stop.cancel = true;
    WriteFile(dir / "huge.bin", bttest::PatternBytes(64 * 1024 * 1024, 4));
    EXPECT_EQ(DLBT_CreateTorrent(262144, Utf8ToWide(dir / "huge.bin").c_str(), L"", L"", L"", 0, cb, &stop),
              nullptr);
    EXPECT_GE(stop.calls, 1);
}

// The CLI uses the same tiers: the site tracker of conf.ini first, then the trackers
// file, then each --tracker.
TEST(TorrentMakerCli, MakesAndDescribes) {
    TempDir home, dir;
    WriteFile(home / "conf.ini", "[CONFIG]\ntrackerUrl=http://site.example/announce\n");
    WriteFile(dir / "book.pdf", bttest::PatternBytes(300000, 7));
    WriteFile(dir / "trackers.txt", "http://a/announce|http://b/announce\n\n");
    const std::map<std::string, std::string> env{{"QUORVIA_HOME", home.path()}};
    ChildProcess make(
        BinDir() + "/quorvia-cli",
        {"make-torrent", dir / "book.pdf", "-o", dir / "book.torrent", "--trackers-file",
         dir / "trackers.txt", "--tracker", "http://c/announce", "--publisher", "李四", "--comment", "备注"},
        env, dir / "make.log");
    ASSERT_EQ(make.Wait(std::chrono::seconds(30)), 0) << ReadFile(dir / "make.log");
    ChildProcess info(BinDir() + "/quorvia-cli", {"torrent-info", dir / "book.torrent"}, env,
                      dir / "info.log");
    ASSERT_EQ(info.Wait(std::chrono::seconds(30)), 0);
    const std::string out = ReadFile(dir / "info.log");
    for (const char* line :
         {"name: book.pdf", "pieces: 2 x 262144 bytes", "publisher: 李四", "comment: 备注",
          "  300000  book.pdf", "tier 0: http://site.example/announce",
          "tier 1: http://a/announce\n  tier 1: http://b/announce", "tier 2: http://c/announce"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_NE(out.find("info hash: " + bttest::InfoHashOf(dir / "book.torrent")), std::string::npos);

    // The page's piece size and tracker-only network type; a size that is no power of
    // two is refused.
    ChildProcess priv(
        BinDir() + "/quorvia-cli",
        {"make-torrent", dir / "book.pdf", "-o", dir / "private.torrent", "--piece-size", "64", "--private"},
        env, dir / "private.log");
    ASSERT_EQ(priv.Wait(std::chrono::seconds(30)), 0) << ReadFile(dir / "private.log");
    const auto s = Summary(dir / "private.torrent");
    EXPECT_TRUE(s.isPrivate);
    EXPECT_EQ(s.pieceSize, 65536);
    EXPECT_EQ(s.pieceCount, 5);
    ChildProcess bad(BinDir() + "/quorvia-cli",
                     {"make-torrent", dir / "book.pdf", "-o", dir / "bad.torrent", "--piece-size", "100"},
                     env, dir / "bad.log");
    EXPECT_NE(bad.Wait(std::chrono::seconds(30)), 0);
    EXPECT_FALSE(FileExists(dir / "bad.torrent"));
}
