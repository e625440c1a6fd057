// Where a torrent's files and its companion lie, against a real swarm on 127.0.0.1: a
// companion planted in the folder gives only which pieces are had; a file is a book's
// content or a companion, never both; a book kept under a free name seeds from exactly
// that name.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "BtTestSupport.h"
#include "bt/DLBT.h"
#include "bt/Downloader.h"
#include "util/FileSystem.h"
#include "util/TextCodec.h"

using namespace testsupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class KernelEnvironment : public ::testing::Environment {
public:
    void SetUp() override { bttest::StartQuietKernel(); }
    void TearDown() override { DLBT_Shutdown(); }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new KernelEnvironment);

bool IsFinished(DLBT_HANDLE h) {
    const int s = DLBT_Downloader_GetState(h);
    return s == DLBT_STATE_FINISHED || s == DLBT_STATE_SEEDING;
}

// The names in a folder, sorted; empty when it does not exist.
std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().filename().string());
    return names;
}

// Bencoding, enough to write resume records by hand.
std::string BStr(const std::string& s) { return std::to_string(s.size()) + ":" + s; }
std::string BInt(long long v) { return "i" + std::to_string(v) + "e"; }
std::string BList(const std::vector<std::string>& encoded) {
    std::string out = "l";
    for (const auto& e : encoded) out += e;
    return out + "e";
}
std::string BDict(const std::map<std::string, std::string>& encoded) {  // keys sorted, as bencoding wants
    std::string out = "d";
    for (const auto& [k, v] : encoded) out += BStr(k) + v;
    return out + "e";
}

std::string RawHash(const std::string& hex) {
    std::string raw;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        raw += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return raw;
}

// A libtorrent resume record for the torrent of `infoHashHex`, with `extra` keys (encoded).
std::string ResumeRecord(const std::string& infoHashHex, std::map<std::string, std::string> extra) {
    extra.emplace("file-format", BStr("libtorrent resume file"));
    extra.emplace("file-version", BInt(1));
    extra.emplace("info-hash", BStr(RawHash(infoHashHex)));
    return BDict(extra);
}

// A listening socket on 127.0.0.1 that counts who knocks: a tracker, web seed or peer
// that only a planted companion names.
class Trap {
public:
    Trap() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(m_fd, 16), 0);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd p{m_fd, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    ++knocks;
                    ::close(c);
                }
            }
        });
    }
    ~Trap() {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    std::string CompactPeer() const {
        const std::string ip{'\x7f', '\0', '\0', '\x01'};
        return ip + static_cast<char>(port >> 8) + static_cast<char>(port & 0xff);
    }

    int port = 0;
    std::atomic<int> knocks{0};

private:
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A single-file book "1001.pdf" seeded by another process through opentracker.
class SingleBookSwarm : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryChain(dir / "seed");
        book = bttest::PatternBytes(600 * 1024 + 17, 31);
        WriteFile(dir / "seed/1001.pdf", book);
        torrent = dir / "1001.torrent";
        bttest::MakeTorrentFile(dir / "seed/1001.pdf", torrent, bttest::Tracker::AnnounceUrl(port));
        hash = bttest::InfoHashOf(torrent);
        tracker = std::make_unique<bttest::Tracker>(port, std::vector<std::string>{hash});
        seeder = std::make_unique<bttest::Seeder>(torrent, dir / "seed");
    }
    void TearDown() override { DLBT_SetDownloadSpeedLimit(0); }

    // Downloads the book into `save` (from its companion, when one is there) and releases it.
    void DownloadInto(const std::string& save) {
        DLBT_HANDLE h = OpenDownloader(torrent, save);
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(WaitFor([&] { return IsFinished(h); }, 60s)) << seeder->Log();
        EXPECT_EQ(DLBT_Downloader_Release(h, 0), 0);
    }

    TempDir dir;
    int port = FreeTcpPort();
    std::string book;
    std::string torrent;
    std::string hash;
    std::unique_ptr<bttest::Tracker> tracker;
    std::unique_ptr<bttest::Seeder> seeder;
};

// A companion planted beside the book names other places for its file, trackers, web
// seeds, peers or priorities: all of it is dropped, the book lands whole in its folder,
// nothing is written elsewhere and nobody the companion names is called.
TEST_F(SingleBookSwarm, PlantedCompanionGivesOnlyPieces) {
    Trap trap;
    const std::string elsewhere = dir / "elsewhere";
    const std::string all(2, '\x01');  // "every piece is here", for two of them
    struct Case {
        std::string name;
        std::map<std::string, std::string> keys;
        std::string hash;  // empty: this torrent's
    } cases[] = {
        {"renamed to an absolute path", {{"mapped_files", BList({BStr(elsewhere + "/planted.pdf")})}}, ""},
        {"renamed up the tree", {{"mapped_files", BList({BStr("../planted.pdf")})}}, ""},
        {"renamed in place", {{"mapped_files", BList({BStr("planted.pdf")})}}, ""},
        {"save path", {{"save_path", BStr(elsewhere)}}, ""},
        {"web seed", {{"url-list", BList({BStr(trap.Url("/"))})}}, ""},
        {"http seed", {{"httpseeds", BList({BStr(trap.Url("/seed"))})}}, ""},
        {"tracker", {{"trackers", BList({BList({BStr(trap.Url("/announce"))})})}}, ""},
        {"peer", {{"peers", BStr(trap.CompactPeer())}}, ""},
        {"file skipped", {{"file_priority", BList({BInt(0)})}}, ""},
        {"another torrent's",
         {{"pieces", BStr(all)}, {"mapped_files", BList({BStr(elsewhere + "/planted.pdf")})}},
         std::string(40, 'a')},
    };
    // Slow enough that trackers, seeds and peers named at the start are called before the end.
    DLBT_SetDownloadSpeedLimit(200 * 1024);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(elsewhere);
        CreateDirectoryChain(elsewhere);
        const int knocked = trap.knocks;
        const std::string place = dir / ("case" + std::to_string(++n));
        const std::string save = place + "/save";
        CreateDirectoryChain(save);
        WriteFile(save + "/1001.pdf.dlbt", ResumeRecord(c.hash.empty() ? hash : c.hash, c.keys));
        DownloadInto(save);
        EXPECT_TRUE(ReadFile(save + "/1001.pdf") == book) << "the book is not whole in its folder";
        EXPECT_EQ(Entries(save), (std::set<std::string>{"1001.pdf", "1001.pdf.dlbt"}));
        EXPECT_EQ(Entries(place), std::set<std::string>{"save"});
        EXPECT_TRUE(Entries(elsewhere).empty());
        EXPECT_EQ(trap.knocks, knocked);
    }
}

// Another torrent's content named like this book's companion ("1001.pdf.dlbt", a resume
// record for this book that moves it elsewhere) stays that torrent's content, whichever
// of the two is opened first: it is neither read as the companion nor written over.
TEST_F(SingleBookSwarm, ContentNamedLikeACompanionStaysContent) {
    const std::string elsewhere = dir / "elsewhere";
    CreateDirectoryChain(elsewhere);
    CreateDirectoryChain(dir / "other");
    const std::string planted = ResumeRecord(hash, {{"pieces", BStr(std::string(3, '\x01'))},
                                                    {"mapped_files", BList({BStr(elsewhere + "/x.pdf")})}});
    WriteFile(dir / "other/1001.pdf.dlbt", planted);
    const std::string other = dir / "other.torrent";
    bttest::MakeTorrentFile(dir / "other/1001.pdf.dlbt", other, "");

    for (const bool otherFirst : {true, false}) {
        SCOPED_TRACE(otherFirst ? "the other torrent first" : "the book first");
        const std::string save = dir / (otherFirst ? "save1" : "save2");
        CreateDirectoryChain(save);
        WriteFile(save + "/1001.pdf.dlbt", planted);  // the other torrent's content, whole
        DLBT_HANDLE mine = nullptr;
        if (!otherFirst) mine = OpenDownloader(torrent, save);
        DLBT_HANDLE theirs = OpenDownloader(other, save);
        ASSERT_NE(theirs, nullptr);
        ASSERT_TRUE(WaitFor([&] { return IsFinished(theirs); }, 30s));
        if (otherFirst) mine = OpenDownloader(torrent, save);
        ASSERT_NE(mine, nullptr);
        EXPECT_TRUE(WaitFor([&] { return IsFinished(mine); }, 60s)) << seeder->Log();
        EXPECT_EQ(DLBT_Downloader_Release(mine, 0), 0);
        EXPECT_EQ(DLBT_Downloader_Release(theirs, 0), 0);
        EXPECT_TRUE(ReadFile(save + "/1001.pdf") == book) << "the book is not whole in its folder";
        EXPECT_TRUE(ReadFile(save + "/1001.pdf.dlbt") == planted) << "the other torrent's content changed";
        EXPECT_TRUE(Entries(elsewhere).empty());
    }
}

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
                                  "--console-log-level=notice",
                                  "--seed-time=0"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Books moved under a free name, a file "1001 (2).pdf" and a folder "set (2)", seed whole
// from exactly there to aria2c, with no second copy made beside them; reopened, they
// resume from their own companion without a check.
TEST(FreeName, BookSeedsFromTheNameItHas) {
    TempDir dir;
    CreateDirectoryChain(dir / "src/set/sub");
    WriteFile(dir / "src/1001.pdf", bttest::PatternBytes(500 * 1024 + 3, 41));
    WriteFile(dir / "src/set/a.pdf", bttest::PatternBytes(700 * 1024 + 5, 42));
    WriteFile(dir / "src/set/sub/b.txt", bttest::PatternBytes(300 * 1024 + 9, 43));
    const int port = FreeTcpPort();
    bttest::MakeTorrentFile(dir / "src/1001.pdf", dir / "1001.torrent", bttest::Tracker::AnnounceUrl(port));
    bttest::MakeTorrentFile(dir / "src/set", dir / "set.torrent", bttest::Tracker::AnnounceUrl(port));
    bttest::Tracker tracker(
        port, {bttest::InfoHashOf(dir / "1001.torrent"), bttest::InfoHashOf(dir / "set.torrent")});
    CreateDirectoryChain(dir / "shelf/set (2)/sub");
    WriteFile(dir / "shelf/1001 (2).pdf", ReadFile(dir / "src/1001.pdf"));
    WriteFile(dir / "shelf/set (2)/a.pdf", ReadFile(dir / "src/set/a.pdf"));
    WriteFile(dir / "shelf/set (2)/sub/b.txt", ReadFile(dir / "src/set/sub/b.txt"));

    struct Case {
        std::string torrent;
        std::string content;
        std::vector<std::string> files;  // inside the torrent
    } cases[] = {
        {dir / "1001.torrent", dir / "shelf/1001 (2).pdf", {"1001.pdf"}},
        {dir / "set.torrent", dir / "shelf/set (2)", {"set/a.pdf", "set/sub/b.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const std::string theirs = dir / ("theirs-" + std::to_string(&c - cases));
        {
            std::optional<CDownloader> d = CDownloader::OpenAt(c.torrent, c.content);
            ASSERT_TRUE(d.has_value());
            const DLBT_HANDLE h = d->Handle();
            ASSERT_TRUE(WaitFor([&] { return IsFinished(h); }, 30s)) << DownloaderErrorText(h).value_or("");
            EXPECT_EQ(DownloaderFilePath(h, 0, false), c.files[0]);
            EXPECT_EQ(DownloaderFilePath(h, 0, true), c.files.size() == 1 ? c.content : c.content + "/a.pdf");
            ChildProcess leecher("aria2c", Aria2Args({"-d", theirs, c.torrent}), {}, theirs + ".log");
            EXPECT_EQ(leecher.Wait(120s), 0) << ReadFile(theirs + ".log");
            EXPECT_NE(DLBT_Downloader_GetState(h), DLBT_STATE_ERROR) << DownloaderErrorText(h).value_or("");
        }
        for (const std::string& f : c.files)
            EXPECT_TRUE(ReadFile(theirs + "/" + f) == ReadFile(dir / ("src/" + f))) << f << " differs";
        // The companion is written beside it, under its name.
        ASSERT_TRUE(FileExists(c.content + ".dlbt"));
        std::optional<CDownloader> again = CDownloader::OpenAt(c.torrent, c.content);
        ASSERT_TRUE(again.has_value());
        const DLBT_HANDLE h = again->Handle();
        ASSERT_TRUE(WaitFor([&] { return IsFinished(h); }, 30s));
        EXPECT_EQ(DLBT_Downloader_GetCheckCount(h), 0);
    }
    EXPECT_EQ(Entries(dir / "shelf"),
              (std::set<std::string>{"1001 (2).pdf", "1001 (2).pdf.dlbt", "set (2)", "set (2).dlbt"}));
    EXPECT_EQ(Entries(dir / "shelf/set (2)"), (std::set<std::string>{"a.pdf", "sub"}));
    EXPECT_TRUE(ReadFile(dir / "shelf/1001 (2).pdf") == ReadFile(dir / "src/1001.pdf"));
    EXPECT_TRUE(ReadFile(dir / "shelf/set (2)/a.pdf") == ReadFile(dir / "src/set/a.pdf"));
}

}  // namespace
