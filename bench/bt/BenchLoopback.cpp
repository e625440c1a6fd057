// A large torrent (640 MiB by default) downloaded over loopback from a seeding kernel in
// another process, once with POSIX and once with memory-mapped disk I/O in both
// kernels: MB/s, CPU seconds per GiB, and peak resident memory of seeder and downloader.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchCommon.h"
#include "bt/DLBT.h"
#include "bt/TorrentSummary.h"
#include "util/AppPath.h"
#include "util/FileSystem.h"
#include "util/TextCodec.h"

// The parent's environment, copied into each spawned child before its extra variables.
extern char** environ;

namespace {

// Starts a program found through PATH with the parent's environment plus extraEnv, and sends both
// stdout and stderr to a truncated log. Returns -1 if the spawn fails.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            const std::string& log) {
    // envStore and argStore own the strings whose data() pointers fill envp and argv, so they must
    // live until posix_spawnp returns.
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    envStore.insert(envStore.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp, argv;
    for (auto& s : envStore) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore = args;
    for (auto& s : argStore) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The log is opened as descriptor 1 first, so the dup2 sends stderr to the same file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Rereads the whole log on each call. It also returns false while the log cannot be read.
bool LogHas(const std::string& log, const std::string& text) {
    std::string data;
    return ReadWholeFile(log, data) && data.find(text) != std::string::npos;
}

// Writes to the process's clear_refs file. A file that will not open is skipped without an error.
void ResetPeak(pid_t pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/clear_refs").c_str(), "w");
    if (f) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const long long mib = argc > 1 ? std::atoll(argv[1]) : 640;
    char tmpl[] = "/tmp/quorvia-bench-loop-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    ::chmod(dir.c_str(), 0755);  // opentracker reads its whitelist as nobody
    CreateDirectoryChain(dir + "/seed");
    const std::string cli = DirName(GetExePath()) + "quorvia-cli";
    if (!benchbt::WritePatternFile(dir + "/seed/big.bin", mib * 1024 * 1024)) return 1;

    // Takes the tracker port from the pid, in the range 20000 to 39999: pid 54321 gives 34321.
    const int port = 20000 + static_cast<int>(::getpid() % 20000);
    const std::string torrent = dir + "/big.torrent";
    DLBT_HANDLE t = DLBT_CreateTorrent(262144, Utf8ToWide(dir + "/seed/big.bin").c_str(), L"", L"", L"", 0,
                                       nullptr, nullptr);
    // The torrent names a loopback tracker on the chosen port. A failed save ends the run with 1.
    DLBT_AddTracker(t, Utf8ToWide("http://127.0.0.1:" + std::to_string(port) + "/announce").c_str(), 0);
    const int saved = DLBT_SaveTorrentFile(t, Utf8ToWide(torrent).c_str(), 0);
    DLBT_ReleaseTorrent(t);
    if (saved != 0) return 1;
    TorrentSummary summary;
    std::string error;
    if (!ReadTorrentSummary(torrent, summary, error)) return 1;
    // The tracker whitelist holds the single info hash read back from the saved torrent.
    if (qv::Failed(WriteFileAtomic(dir + "/whitelist", summary.infoHash + "\n"))) return 1;
    const pid_t tracker = Spawn({"opentracker", "-i", "127.0.0.1", "-p", std::to_string(port), "-P",
                                 std::to_string(port), "-w", dir + "/whitelist"},
                                {}, dir + "/tracker.log");
    ::sleep(1);

    // Runs one pass per disk I/O mode. The mode is set in this process's environment and also
    // passed to the seeder, so both sides get the same value.
    for (const std::string io : {"direct", "posix", "mmap"}) {
        ::setenv("QUORVIA_BT_DISK_IO", io.c_str(), 1);
        const std::string seedLog = dir + "/seed-" + io + ".log";
        // Children's CPU is counted only once a child is reaped. The difference taken after the
        // waitpid below is therefore this pass's seeder, and the tracker, still running, stays
        // out.
        const double childCpu0 = benchbt::CpuSecondsChildren();
        const pid_t seeder =
            Spawn({cli, "download", torrent, "--save", dir + "/seed", "--local", "--seed-seconds", "3600"},
                  {"QUORVIA_BT_DISK_IO=" + io}, seedLog);
        while (!LogHas(seedLog, "seeding")) ::usleep(100000);
        // Reset after the seeder's log reports seeding and before this process starts its
        // download.
        ResetPeak(seeder);
        ResetPeak(::getpid());

        DLBT_Startup(0, L"127.0.0.1", DLBT_STARTUP_NO_LSD | DLBT_STARTUP_NO_UPNP, nullptr);
        const double cpu0 = benchbt::CpuSecondsSelf();
        const auto t0 = std::chrono::steady_clock::now();
        DLBT_HANDLE h = DLBT_Downloader_Initialize(Utf8ToWide(torrent).c_str(),
                                                   Utf8ToWide(dir + "/dl-" + io).c_str(), 0, 1, 0, 0, 0, 0);
        // Keeps the highest seeder VmRSS seen in the 50 ms samples; it is printed beside the
        // seeder's VmHWM.
        long seederRss = 0;
        for (;;) {
            const int s = DLBT_Downloader_GetState(h);
            if (s == DLBT_STATE_FINISHED || s == DLBT_STATE_SEEDING || s == DLBT_STATE_ERROR || !h) break;
            seederRss = std::max(seederRss, benchbt::StatusKiB(seeder, "VmRSS"));
            ::usleep(50000);
        }
        const double secs = benchbt::Seconds(t0);
        const double cpu = benchbt::CpuSecondsSelf() - cpu0;
        const long seederPeak = benchbt::StatusKiB(seeder, "VmHWM");
        const long selfPeak = benchbt::StatusKiB(0, "VmHWM");
        // The downloader is released and the kernel shut down before the seeder is stopped, so
        // each pass starts a fresh kernel.
        DLBT_Downloader_Release(h, 1);
        DLBT_Shutdown();
        ::kill(seeder, SIGTERM);
        ::waitpid(seeder, nullptr, 0);
        const double seederCpu = benchbt::CpuSecondsChildren() - childCpu0;
        // 640 MiB is 0.625 GiB, so 5 CPU seconds print as 8 s per GiB. MB/s is MiB times 1.048576
        // over seconds: 640 MiB in 10 s prints 67 MB/s.
        const double gib = mib / 1024.0;
        std::printf(
            "%-5s %lld MiB in %.2f s = %.0f MB/s; CPU per GiB: downloader %.2f s, seeder %.2f s; "
            "peak RSS: seeder %ld MiB (sampled %ld MiB), downloader %ld MiB\n",
            io.c_str(), mib, secs, mib * 1.048576 / secs, cpu / gib, seederCpu / gib, seederPeak / 1024,
            seederRss / 1024, selfPeak / 1024);
        std::fflush(stdout);
    }
    ::kill(tracker, SIGTERM);
    ::waitpid(tracker, nullptr, 0);
    // Removes the temporary folder through the shell, taking the logs, torrent and downloads with
    // it. The exit status reports whether that removal succeeded.
    std::string cmd = "rm -rf '" + dir + "'";
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
