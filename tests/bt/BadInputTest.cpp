// What the kernel and the CLI do with broken or hostile input.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "BtTestSupport.h"
#include "bt/DLBT.h"
#include "util/FileSystem.h"
#include "util/TextCodec.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// Starts one quiet kernel before the first test in this binary and shuts it down after the last,
// so each test here finds a running kernel without starting its own.
class KernelEnvironment : public ::testing::Environment {
public:
    void SetUp() override { bttest::StartQuietKernel(); }
    void TearDown() override { DLBT_Shutdown(); }
};
// Registering at static initialisation puts the environment in place before RUN_ALL_TESTS; gtest
// takes ownership of the object, and the pointer is kept only so the call has somewhere to go.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new KernelEnvironment);

// Bencodes a string as its byte length, a colon and the bytes, e.g. Str("..") gives "2:..".
std::string Str(const std::string& s) { return std::to_string(s.size()) + ":" + s; }

// Turns both UTF-8 paths into the wide strings the kernel's C interface takes; a null result means
// the torrent was refused.
DLBT_HANDLE Open(const std::string& torrent, const std::string& save) {
    return DLBT_Downloader_Initialize(Utf8ToWide(torrent).c_str(), Utf8ToWide(save).c_str(), 0, 1, 0, 0, 0,
                                      0);
}

// Runs the CLI from the build folder with its output in `log` and returns its exit code, or -1 if
// it is still running after 30 s.
int RunCli(const std::vector<std::string>& args, const std::string& log) {
    ChildProcess cli(BinDir() + "/quorvia-cli", args, {}, log);
    return cli.Wait(30s);
}

// Missing, empty, truncated, garbage and oversized files: no handle, no crash, and the CLI
// says why and exits non-zero.
TEST(BadTorrent, RefusedByKernelAndCli) {
    TempDir dir;
    WriteFile(dir / "data.bin", bttest::PatternBytes(100000, 5));
    bttest::MakeTorrentFile(dir / "data.bin", dir / "good.torrent", "http://127.0.0.1:1/announce");
    const std::string good = ReadFile(dir / "good.torrent");
    WriteFile(dir / "empty.torrent", "");
    WriteFile(dir / "truncated.torrent", good.substr(0, good.size() / 2));
    WriteFile(dir / "garbage.torrent", bttest::PatternBytes(5000, 9));
    WriteFile(dir / "notdict.torrent", "i42e");
    // Starts like a dictionary with an info key but runs on for eleven MiB of filler.
    WriteFile(dir / "oversized.torrent", "d4:info" + std::string(11 * 1024 * 1024, 'x'));
    // The well-formed torrent opens, so any refusal below comes from a file's contents and not
    // from the save folder or the kernel.
    ASSERT_NE(Open(dir / "good.torrent", dir / "save"), nullptr);  // the fixture itself is fine
    for (const char* name : {"missing.torrent", "empty.torrent", "truncated.torrent", "garbage.torrent",
                             "notdict.torrent", "oversized.torrent"}) {
        EXPECT_EQ(Open(dir / name, dir / "save"), nullptr) << name;
        // Exit code 1 is the answer to bad input; the usage errors further down expect 2.
        EXPECT_EQ(RunCli({"torrent-info", dir / name}, dir / "info.log"), 1) << name;
        // The error message must name the file it failed on.
        EXPECT_NE(ReadFile(dir / "info.log").find(name), std::string::npos) << ReadFile(dir / "info.log");
        EXPECT_EQ(RunCli({"download", dir / name, "--save", dir / "cli"}, dir / "dl.log"), 1) << name;
    }
    EXPECT_EQ(DLBT_Downloader_Initialize(nullptr, L"/tmp", 0, 1, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(RunCli({"make-torrent", dir / "nothing-here", "-o", dir / "x.torrent"}, dir / "mk.log"), 1);
    // An argument that is missing or out of range, like port 99999 above 65535, gives exit code 2
    // rather than 1.
    EXPECT_EQ(RunCli({"make-torrent", dir / "data.bin"}, dir / "mk.log"), 2);  // no -o
    EXPECT_EQ(
        RunCli({"download", dir / "good.torrent", "--port", "99999", "--save", dir / "s"}, dir / "mk.log"),
        2);
    // The failed make-torrent left no output file behind.
    EXPECT_FALSE(FileExists(dir / "x.torrent"));
}

// The longest seeding time the CLI takes (2^30 s) keeps it seeding: it does not end at once.
TEST(CliSeed, LongestSeedingTimeKeepsSeeding) {
    TempDir dir;
    CreateDirectoryChain(dir / "data");
    WriteFile(dir / "data/book.bin", bttest::PatternBytes(100000, 3));
    bttest::MakeTorrentFile(dir / "data/book.bin", dir / "book.torrent", "");
    ChildProcess cli(
        BinDir() + "/quorvia-cli",
        {"download", dir / "book.torrent", "--save", dir / "data", "--local", "--seed-seconds", "1073741824"},
        {}, dir / "cli.log");
    // Waits until the CLI has printed the full seeding time, so the 2 s wait below measures
    // seeding and not start-up.
    ASSERT_TRUE(WaitFor(
        [&] { return ReadFile(dir / "cli.log").find("seeding for 1073741824 s") != std::string::npos; }, 60s))
        << ReadFile(dir / "cli.log");
    // A -1 means the process was still running after 2 s.
    EXPECT_EQ(cli.Wait(2s), -1) << "it stopped seeding at once: " << ReadFile(dir / "cli.log");
    cli.Kill(SIGINT);
    // SIGINT is expected to end seeding cleanly, with exit code 0.
    EXPECT_EQ(cli.Wait(15s), 0) << ReadFile(dir / "cli.log");
}

// A crafted torrent whose names climb out with "..", or start at the root, keeps every
// file inside the save folder.
TEST(BadTorrent, FileNamesStayInsideSaveFolder) {
    TempDir dir;
    const std::string piece(20, 'h');
    // A hand-written info dictionary with its keys in bencoding's sorted order: three 100-byte
    // files, 300 bytes in all, fit in one 16384-byte piece, so `pieces` holds a single 20-byte
    // hash. The paths climb with "..", start at "/", or hide ".." inside one element, and the
    // torrent's own name climbs too.
    const std::string info =
        "d5:filesl"
        "d6:lengthi100e4:pathl" +
        Str("..") + Str("..") + Str("evil.txt") +
        "ee"
        "d6:lengthi100e4:pathl" +
        Str("/etc") + Str("passwd") +
        "ee"
        "d6:lengthi100e4:pathl" +
        Str("a/../../b") +
        "ee"
        "e4:name" +
        Str("../../up") + "12:piece lengthi16384e6:pieces" + Str(piece) + "e";
    WriteFile(dir / "crafted.torrent", "d4:info" + info + "e");
    const std::string save = dir / "save";
    DLBT_HANDLE h = Open(dir / "crafted.torrent", save);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(DLBT_Downloader_GetFileCount(h), 3);
    for (int i = 0; i < 3; ++i) {
        wchar_t path[1024];
        // Asks for the full path; the check below expects it to begin with the save folder.
        ASSERT_EQ(DLBT_Downloader_GetFilePathName(h, i, path, 1024, 1), 0);
        const std::filesystem::path raw(WideToUtf8(path));
        // rfind with start 0 is a prefix test: the normalised path must begin with save + "/".
        EXPECT_EQ(raw.lexically_normal().string().rfind(save + "/", 0), 0u) << raw;
        // Each component is checked as well, so a ".." that normalising would fold away still
        // fails.
        for (const auto& part : raw) EXPECT_NE(part, "..") << raw;
    }
    wchar_t name[256];
    ASSERT_EQ(DLBT_Downloader_GetTorrentName(h, name, 256), 0);
    // The torrent name comes back as one plain name, with no separator left to climb with.
    EXPECT_EQ(WideToUtf8(name).find('/'), std::string::npos);
    EXPECT_EQ(DLBT_Downloader_Release(h, 0), 0);
    EXPECT_FALSE(FileExists(dir / "evil.txt"));
    EXPECT_FALSE(FileExists(dir / "up"));
}

// A save folder that cannot be made: the downloader exists in the error state and
// explains itself; resuming keeps failing, releasing works.
TEST(BadTorrent, UnwritableSaveFolderIsErrorState) {
    TempDir dir;
    WriteFile(dir / "data.bin", bttest::PatternBytes(50000, 6));
    bttest::MakeTorrentFile(dir / "data.bin", dir / "t.torrent", "");
    WriteFile(dir / "plainfile", "x");
    // "plainfile" is a regular file, so no folder can be made under it.
    DLBT_HANDLE h = Open(dir / "t.torrent", dir / "plainfile/sub");
    ASSERT_NE(h, nullptr);
    // A handle is still returned, but it starts in the error state rather than being refused.
    EXPECT_EQ(DLBT_Downloader_GetState(h), DLBT_STATE_ERROR);
    wchar_t text[512];
    EXPECT_EQ(DLBT_Downloader_GetErrorText(h, text, 512), 0);
    EXPECT_NE(WideToUtf8(text).find("plainfile"), std::string::npos);
    // Resuming cannot clear the error while the folder still cannot be made.
    EXPECT_EQ(DLBT_Downloader_Resume(h), -1);
    EXPECT_EQ(DLBT_Downloader_GetState(h), DLBT_STATE_ERROR);
    EXPECT_EQ(DLBT_Downloader_Release(h, 0), 0);
    // The headless download says so and fails.
    EXPECT_EQ(
        RunCli({"download", dir / "t.torrent", "--save", dir / "plainfile/sub", "--local"}, dir / "cli.log"),
        1);
    EXPECT_NE(ReadFile(dir / "cli.log").find("save folder cannot be created"), std::string::npos)
        << ReadFile(dir / "cli.log");
}

// The shelf seeds a book by passing the book's own file as the save path: the kernel
// finds the data beside it and seeds, without writing a second copy.
TEST(SavePath, BookFileItselfSeeds) {
    TempDir dir;
    CreateDirectoryChain(dir / "shelf");
    WriteFile(dir / "shelf/book.pdf", bttest::PatternBytes(600000, 11));
    bttest::MakeTorrentFile(dir / "shelf/book.pdf", dir / "book.torrent", "");
    // The save path is the book file itself rather than its folder.
    DLBT_HANDLE h = Open(dir / "book.torrent", dir / "shelf/book.pdf");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(WaitFor([&] { return DLBT_Downloader_GetState(h) == DLBT_STATE_SEEDING; }, 20s));
    wchar_t path[1024];
    ASSERT_EQ(DLBT_Downloader_GetFilePathName(h, 0, path, 1024, 1), 0);
    EXPECT_EQ(WideToUtf8(path), dir / "shelf/book.pdf");
    EXPECT_EQ(DLBT_Downloader_Release(h, 0), 0);
    // After release, the companion is written beside the book, under its name plus ".dlbt".
    EXPECT_TRUE(FileExists(dir / "shelf/book.pdf.dlbt"));
}

// Unknown handles: every getter says so.
TEST(BadTorrent, UnknownHandle) {
    // A made-up handle value that this test never opened.
    DLBT_HANDLE h = reinterpret_cast<DLBT_HANDLE>(0x7777);
    wchar_t buf[64];
    EXPECT_EQ(DLBT_Downloader_GetState(h), DLBT_STATE_UNKNOWN);
    EXPECT_EQ(DLBT_Downloader_GetProgress(h), -1);
    EXPECT_EQ(DLBT_Downloader_GetTotalFileSize(h), -1);
    EXPECT_EQ(DLBT_Downloader_GetInfoHash(h, buf, 64), -1);
    EXPECT_EQ(DLBT_Downloader_IsPaused(h), -1);
    EXPECT_EQ(DLBT_Downloader_Pause(h), -1);
    EXPECT_EQ(DLBT_Downloader_Release(nullptr, 0), -1);
    // Set to a non-null value first, so the check below shows that the call cleared it.
    DLBT_PEER_INFO* list = reinterpret_cast<DLBT_PEER_INFO*>(1);
    EXPECT_EQ(DLBT_GetDownloaderPeerInfoList(h, &list), -1);
    EXPECT_EQ(list, nullptr);
}

// A listen port already taken: the kernel still starts, on another port.
TEST(KernelStart, PortInUse) {
    // Shuts down the kernel the environment started, so this test can start one on a port of its
    // choosing.
    DLBT_Shutdown();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, and getsockname then reads back which one this
    // socket holds while listening.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    const int taken = ntohs(sa.sin_port);

    // The test expects 1 from this start, with the port already taken.
    ASSERT_EQ(DLBT_Startup(taken, L"127.0.0.1", DLBT_STARTUP_NO_LSD | DLBT_STARTUP_NO_UPNP, nullptr), 1);
    DLBT_KERNEL_INFO info{};
    EXPECT_TRUE(WaitFor([&] { return DLBT_GetKernelInfo(&info) == 0 && info.port != 0; }, 5s));
    // The kernel went to another port instead of failing.
    EXPECT_NE(info.port, taken);
    ::close(fd);
    DLBT_Shutdown();
    // Restores the kernel the environment started, so later tests and its TearDown find one
    // running.
    bttest::StartQuietKernel();
}

}  // namespace
