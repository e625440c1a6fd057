// Times the demo site's start (first run writes the sample books, later runs reuse them) and
// stop, the fetcher on a 10 MiB body (memory and file) with its notification count and peak
// memory, and the blocking text request.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "net/HttpFetcher.h"
#include "net/HttpGetText.h"

// Passed to posix_spawn so that the demo site inherits this process's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Binding loopback port 0 makes the kernel choose an unused port, which getsockname reads back.
// The socket is closed before returning, so the number is only a port that was free at that
// moment.
int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

// The child's stdout and stderr go to /dev/null. The --no-seed flag is added only when seed is
// false.
pid_t StartSite(int port, const std::string& data, bool seed) {
    const std::string program = std::string(QUORVIA_BENCH_BIN_DIR) + "/quorvia-demo-site";
    std::vector<std::string> args = {program, "--port", std::to_string(port), "--data", data};
    if (!seed) args.push_back("--no-seed");
    std::vector<char*> argv;
    // a.data() gives a writable char* into args, which must stay alive until posix_spawn has run.
    // The list ends with the nullptr that argv requires.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Polls ver.txt up to 3000 times with 5 ms sleeps between tries, about 15 s plus request time,
// before it reports failure.
bool WaitUp(int port) {
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        if (HttpGetText("http://127.0.0.1:" + std::to_string(port) + "/bt/ver.txt", text) == qv::Result::Ok)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Measures the time from SIGTERM until waitpid has reaped the child.
double StopSite(pid_t pid) {
    const auto t0 = Clock::now();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return Ms(Clock::now() - t0);
}

// last becomes the code plus 10 once the fetch is done or has failed. This keeps a finished state
// apart from 0, which means still running, even if a code is 0.
class Counter : public IMessageTarget {
public:
    void PostMsg(unsigned, std::uintptr_t wParam, std::intptr_t) override {
        ++count;
        if (FetchCodeOf(wParam) == FETCH_DONE || FetchCodeOf(wParam) == FETCH_FAILED)
            last = FetchCodeOf(wParam) + 10;
    }
    // Both fields are atomic because main's polling loop reads them while notifications are
    // posted.
    std::atomic<int> count{0};
    std::atomic<unsigned> last{0};
};

}  // namespace

int main() {
    // Each process uses its own data directory, and it is shared by both runs and the fetch
    // benchmark.
    const std::string data =
        std::filesystem::temp_directory_path() / ("quorvia-net-bench-" + std::to_string(getpid()));
    for (int run = 0; run < 2; ++run) {
        const int port = FreePort();
        const auto t0 = Clock::now();
        const pid_t pid = StartSite(port, data, true);
        if (!WaitUp(port)) {
            std::printf("demo site did not start\n");
            return 1;
        }
        const double up = Ms(Clock::now() - t0);
        std::string text;
        while (HttpGetText("http://127.0.0.1:" + std::to_string(port) + "/demo/ready", text) !=
               qv::Result::Ok)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double ready = Ms(Clock::now() - t0);
        // StopSite runs while the arguments are evaluated, so the site is stopped before the line
        // is printed. The up and ready times were taken earlier.
        std::printf(
            "demo site (%s): serving after %.0f ms, books, torrents and seeder ready after %.0f ms; "
            "stop on SIGTERM: %.0f ms\n",
            run == 0 ? "first run, writes the books" : "books cached", up, ready, StopSite(pid));
    }

    const int port = FreePort();
    // Reuses the books the earlier runs wrote, so this start is not seeded.
    const pid_t pid = StartSite(port, data, false);
    WaitUp(port);
    const std::string root = "http://127.0.0.1:" + std::to_string(port);
    // 10 << 20 is 10485760 bytes, that is 10 MiB.
    constexpr std::size_t kSize = 10u << 20;
    // An empty path makes the fetcher keep the body in memory, and otherwise it writes to
    // bench.bin in the data directory.
    for (const bool toFile : {false, true}) {
        double best = 1e9;
        int notes = 0;
        for (int i = 0; i < 5; ++i) {
            Counter c;
            CHttpFetcher fetcher;
            const auto t0 = Clock::now();
            fetcher.Fetch(&c, 1026, root + "/fault/body?size=" + std::to_string(kSize),
                          toFile ? data + "/bench.bin" : std::string(), 0, 0);
            while (c.last == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
            best = std::min(best, Ms(Clock::now() - t0));
            // Keeps the notification count of the last of the five runs, while best is the fastest
            // run.
            notes = c.count;
            if (c.last != FETCH_DONE + 10) std::printf("fetch failed\n");
        }
        std::printf("fetcher, 10 MiB to %s: best %.1f ms (%.0f MiB/s), %d notifications\n",
                    toFile ? "file" : "memory", best, 10.0 / (best / 1000.0), notes);
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MiB. The peak covers both
    // fetch modes.
    std::printf("peak resident memory of this process: %ld MiB\n", ru.ru_maxrss / 1024);

    constexpr int kRequests = 200;
    std::string text;
    const auto t0 = Clock::now();
    // The 200 requests run one after another, results are not checked, and the average is the
    // total time divided by kRequests.
    for (int i = 0; i < kRequests; ++i) HttpGetText(root + "/bt/ver.txt", text);
    std::printf("HttpGetText of ver.txt: %.2f ms per request (%d requests)\n",
                Ms(Clock::now() - t0) / kRequests, kRequests);
    StopSite(pid);
    std::filesystem::remove_all(data);
    return 0;
}
