// The program folder on a small tmpfs that fills up: saving the library, the settings and
// a made torrent keeps the old files whole and reports the failure, and a download whose
// save folder fills up stops in state 7 with its error text and, once there is room,
// ends with the whole book. Needs root (mounting); the mount lives in a mount namespace
// of this process only.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BtTestSupport.h"
#include "bt/DLBT.h"
#include "library/Library.h"
#include "settings/IniFile.h"
#include "util/AppPath.h"
#include "util/FileSystem.h"
#include "util/TextCodec.h"

namespace fs = std::filesystem;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

std::string g_cannotMount;  // why this process cannot mount; empty when it can
TempDir* g_home = nullptr;  // the program folder, a tmpfs mount point during each test

// A mount namespace of our own, whose mounts never show outside this process. Only
// possible while the process has one thread.
std::string PrivateMounts() {
    if (::geteuid() != 0) return "not running as root";
    if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("mount --make-rprivate /: ") + std::strerror(errno);
    return {};
}

// Every file in `folder` (names only), to show that no temporary file is left behind.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DiskFull : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_cannotMount.empty())
            GTEST_SKIP() << "cannot mount a tmpfs here (" << g_cannotMount
                         << "); run as root to test a full disk";
        home = CIOUti::GetAppPath();
        ASSERT_EQ(
            ::mount("tmpfs", g_home->path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m,mode=0755"), 0)
            << std::strerror(errno);
        mounted = true;
    }
    void TearDown() override {
        if (mounted) ::umount2(g_home->path().c_str(), MNT_DETACH);
    }

    // Fills the file system to its last byte.
    void Fill() {
        const int fd = ::open((home + "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(64 * 1024, 'f');
        for (std::size_t size = block.size(); size > 0; size /= 2)
            while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
            }
        ::close(fd);
        const int probe = ::open((home + "probe").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const bool full = probe < 0 || ::write(probe, "x", 1) != 1;
        if (probe >= 0) ::close(probe);
        fs::remove(home + "probe");
        ASSERT_TRUE(full) << "the disk is not full";
    }
    // Frees what Fill() took and grows the file system, as a user clearing space would.
    void MakeRoom() {
        fs::remove(home + "filler");
        ASSERT_EQ(::mount(nullptr, g_home->path().c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV,
                          "size=16m,mode=0755"),
                  0)
            << std::strerror(errno);
    }

    std::string home;
    bool mounted = false;
};

}  // namespace

TEST_F(DiskFull, SavesKeepTheOldFilesWholeAndReportTheFailure) {
    // The library, with a change the full disk refuses.
    CLibrary library;
    ASSERT_EQ(library.Open().status, LibraryOpenStatus::kCreated);
    ASSERT_EQ(library.GetPath(), home + "download.xml");
    std::vector<std::string> told;
    library.SetSaveFailureHandler(
        [&](const std::string& file, const std::string& reason) { told.push_back(file + " " + reason); });
    library.SetFileBookmark("/books/a.pdf", "1", 1);
    const std::string oldLibrary = ReadFile(home + "download.xml");

    // The settings.
    CIniFile ini;
    ini.SetFileName(home + "conf.ini");
    ini.SetString("CONFIG", "savePath", "/books/");
    ASSERT_EQ(ini.WriteIniFile(), 0);
    const std::string oldSettings = ReadFile(home + "conf.ini");

    // A made torrent, saved once.
    TempDir source;
    WriteFile(source / "book.pdf", bttest::PatternBytes(600 * 1024, 3));
    DLBT_HANDLE torrent = DLBT_CreateTorrent(262144, Utf8ToWide(source / "book.pdf").c_str(), L"", L"", L"",
                                             0, nullptr, nullptr);
    ASSERT_NE(torrent, nullptr);
    ASSERT_EQ(DLBT_SaveTorrentFile(torrent, Utf8ToWide(home + "book.torrent").c_str(), 0), 0);
    const std::string oldTorrent = ReadFile(home + "book.torrent");
    ASSERT_EQ(DLBT_AddTracker(torrent, L"http://127.0.0.1:9/announce", 0), 0);  // the next save differs

    Fill();
    const std::vector<std::string> before = Names(home);
    library.SetFileBookmark("/books/a.pdf", "2", 1);
    library.SetFileBookmark("/books/b.pdf", "5", 1);
    ini.SetString("CONFIG", "savePath", "/elsewhere/");
    EXPECT_EQ(ini.WriteIniFile(), -1);
    EXPECT_EQ(
        SettingsSaveFailureText(ini),
        "无法保存设置文件“" + home + "conf.ini”：磁盘空间不足。本次的设置仍然有效，下次保存时会再次写入。");
    EXPECT_EQ(DLBT_SaveTorrentFile(torrent, Utf8ToWide(home + "book.torrent").c_str(), 0), -1);

    EXPECT_EQ(told, std::vector<std::string>{home + "download.xml 磁盘空间不足"}) << "told once";
    EXPECT_EQ(ReadFile(home + "download.xml"), oldLibrary);
    EXPECT_EQ(ReadFile(home + "conf.ini"), oldSettings);
    EXPECT_EQ(ReadFile(home + "book.torrent"), oldTorrent);
    EXPECT_EQ(Names(home), before) << "no temporary file is left behind";

    // With room again, the next saves write what was kept in memory.
    MakeRoom();
    EXPECT_EQ(library.Save(), 1);
    EXPECT_NE(ReadFile(home + "download.xml").find("page=\"2\""), std::string::npos);
    EXPECT_NE(ReadFile(home + "download.xml").find("/books/b.pdf"), std::string::npos);
    EXPECT_EQ(ini.WriteIniFile(), 0);
    EXPECT_NE(ReadFile(home + "conf.ini").find("savePath=/elsewhere/"), std::string::npos);
    EXPECT_EQ(DLBT_SaveTorrentFile(torrent, Utf8ToWide(home + "book.torrent").c_str(), 0), 0);
    EXPECT_NE(ReadFile(home + "book.torrent"), oldTorrent);
    DLBT_ReleaseTorrent(torrent);
    library.Close();
}

// A seeder of a 3 MiB book, more than the 2 MiB program folder holds, and its tracker.
struct BookSwarm {
    TempDir dir;
    std::string book = bttest::PatternBytes(3 * 1024 * 1024, 4);
    int port = FreeTcpPort();
    std::string torrent = MakeTorrent();
    bttest::Tracker tracker{port, {bttest::InfoHashOf(torrent)}};
    bttest::Seeder seeder{torrent, dir / "seed"};

    std::string MakeTorrent() {
        CreateDirectoryChain(dir / "seed");
        WriteFile(dir / "seed/book.pdf", book);
        bttest::MakeTorrentFile(dir / "seed/book.pdf", dir / "book.torrent",
                                bttest::Tracker::AnnounceUrl(port));
        return dir / "book.torrent";
    }
};

DLBT_HANDLE Open(const std::string& torrent, const std::string& save) {
    return DLBT_Downloader_Initialize(Utf8ToWide(torrent).c_str(), Utf8ToWide(save).c_str(), 0, 1, 0, 0, 0,
                                      0);
}

std::string ErrorText(DLBT_HANDLE h) {
    wchar_t text[512] = {};
    return DLBT_Downloader_GetErrorText(h, text, 512) == 0 ? WideToUtf8(text) : "<none>";
}

// Waits until the download has stopped on the full disk, naming the cause, not what failed
// after it (reading back what was never written).
void WaitStoppedByFullDisk(DLBT_HANDLE h) {
    EXPECT_TRUE(WaitFor([&] { return DLBT_Downloader_GetState(h) == DLBT_STATE_ERROR; }, 60s))
        << "state " << DLBT_Downloader_GetState(h) << ", progress " << DLBT_Downloader_GetProgress(h);
    std::string error;
    EXPECT_TRUE(WaitFor(
        [&] {
            error = ErrorText(h);
            return error.find("No space left on device") != std::string::npos;
        },
        10s))
        << error;
}

bool Finished(DLBT_HANDLE h) {
    const int state = DLBT_Downloader_GetState(h);
    return state == DLBT_STATE_FINISHED || state == DLBT_STATE_SEEDING;
}

// A 3 MiB book downloading into the 2 MiB program folder: the kernel stops it with its
// storage error instead of going on as if the data were written.
TEST_F(DiskFull, DownloadThatFillsTheSaveFolderStopsWithItsError) {
    BookSwarm swarm;
    bttest::StartQuietKernel();
    const std::string save = home + "Downloads";
    DLBT_HANDLE h = Open(swarm.torrent, save);
    ASSERT_NE(h, nullptr);
    WaitStoppedByFullDisk(h);
    std::error_code ec;
    EXPECT_LT(DLBT_Downloader_GetProgress(h), 100)
        << "state " << DLBT_Downloader_GetState(h) << ", " << DLBT_Downloader_GetDownloadedBytes(h) << " of "
        << DLBT_Downloader_GetTotalFileSize(h) << " bytes, on disk " << fs::file_size(save + "/book.pdf", ec);

    // Releasing asks for the companion file, which cannot be written either: nothing half
    // written is left beside the content.
    EXPECT_EQ(DLBT_Downloader_Release(h, 0), 0);
    for (const std::string& name : Names(save)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    DLBT_Shutdown();
}

// Overwrites what the file holds, keeping its size: the pieces counted as had are no
// longer on disk, as when a piece passed its hash from memory but its write then failed.
void LoseWrittenData(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_GT(size, 0u);
    // In place, never truncated: the kernel may still have the file open or mapped.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::string zeros(size, '\0');
    const bool written = ::pwrite(fd, zeros.data(), zeros.size(), 0) == static_cast<ssize_t>(zeros.size());
    ::close(fd);
    ASSERT_TRUE(written);
}

// Once the user has made room, the stopped download goes on, by resuming it or by opening
// it again after a release, and ends with the seed's bytes: what the full disk refused
// must not count as downloaded, even when the kernel had counted it.
enum class GoOn { kResume, kReopen };

class DiskFullThenRoom : public DiskFull, public ::testing::WithParamInterface<GoOn> {};

TEST_P(DiskFullThenRoom, DownloadEndsWithTheWholeBook) {
    BookSwarm swarm;
    bttest::StartQuietKernel();
    const std::string save = home + "Downloads";
    DLBT_HANDLE h = Open(swarm.torrent, save);
    ASSERT_NE(h, nullptr);
    WaitStoppedByFullDisk(h);

    MakeRoom();
    if (GetParam() == GoOn::kResume) {
        LoseWrittenData(save + "/book.pdf");
        EXPECT_EQ(DLBT_Downloader_Resume(h), 0);
    } else {
        // Released with room again, so a companion file could be written this time.
        ASSERT_EQ(DLBT_Downloader_Release(h, 0), 0);
        LoseWrittenData(save + "/book.pdf");
        h = Open(swarm.torrent, save);
        ASSERT_NE(h, nullptr);
    }
    EXPECT_TRUE(WaitFor([&] { return Finished(h); }, 90s))
        << "state " << DLBT_Downloader_GetState(h) << ", progress " << DLBT_Downloader_GetProgress(h) << ", "
        << ErrorText(h);
    const std::string got = ReadFile(save + "/book.pdf");
    EXPECT_EQ(got.size(), swarm.book.size());
    EXPECT_TRUE(got == swarm.book) << "the saved book differs from the seed's";
    EXPECT_EQ(DLBT_Downloader_Release(h, 0), 0);
    DLBT_Shutdown();
}

INSTANTIATE_TEST_SUITE_P(, DiskFullThenRoom, ::testing::Values(GoOn::kResume, GoOn::kReopen),
                         [](const auto& info) { return info.param == GoOn::kResume ? "Resume" : "Reopen"; });

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    g_cannotMount = PrivateMounts();
    TempDir home;
    g_home = &home;
    ::setenv("QUORVIA_HOME", home.path().c_str(), 1);
    const int rc = RUN_ALL_TESTS();
    g_home = nullptr;
    return rc;
}
