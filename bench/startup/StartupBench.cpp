// Time from process start to the first paint of the main window, for the client and
// for a bare one-web-view Qt program, started alternately in the same run.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// Returns the text before the last '/', e.g. "/x/build/bench-bin/bench" gives
// "/x/build/bench-bin"; with no '/', npos makes substr return the whole path.
std::string Dir(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// Starts `program`, waits for its "painted" line; milliseconds, or -1.
double TimeToPaint(const std::string& program, const std::vector<std::string>& args,
                   const std::string& home) {
    int pipefd[2];
    if (::pipe(pipefd) != 0) return -1;
    // Taken before fork, so the time includes fork, exec and the program's own start-up.
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipefd[1], 1);
        // If open fails, null is -1, dup2 fails and stderr stays as it was.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(pipefd[0]);
        ::setenv("QUORVIA_HOME", home.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        ::setenv("QUORVIA_STARTUP_MARK", "1", 1);
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        // execv needs argv[0] first and a null pointer last.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipefd[1]);
    // Output piles up in got because "painted" may arrive split across two reads.
    std::string got;
    char buf[256];
    double ms = -1;
    while (true) {
        const ssize_t n = ::read(pipefd[0], buf, sizeof buf);
        // End of file or a read error means the child never printed the mark, so ms stays -1.
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
        if (got.find("painted") != std::string::npos) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
    }
    ::close(pipefd[0]);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return ms;
}

// Takes v by value, so sorting leaves the caller's vector alone; the median is v[size/2], e.g.
// index 2 of 5 runs, or the upper middle of 4.
void Report(const char* name, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return;
    std::printf("%-22s runs %zu  min %7.1f ms  median %7.1f ms  max %7.1f ms\n", name, v.size(), v.front(),
                v[v.size() / 2], v.back());
}
}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::string site = argc > 2 ? argv[2] : "http://127.0.0.1:9";
    char self[4096] = {};
    // readlink writes no terminator; the zeroed buffer and the size minus one keep the path
    // terminated.
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
    const std::string benchBin = Dir(self);
    // Two levels up from the bench binary, e.g. build/bench-bin/x gives build/bin/quorvia.
    const std::string client = Dir(benchBin) + "/bin/quorvia";
    const std::string bare = benchBin + "/bench-bare-webview";
    std::vector<double> clientMs, bareMs;
    for (int i = 0; i < runs; ++i) {
        char tmpl[] = "/tmp/quorvia-bench-XXXXXX";
        // Each run gets a fresh home, shared by both programs of that run and removed at its end.
        const std::string home = ::mkdtemp(tmpl);
        std::ofstream(home + "/conf.ini")
            << "[CONFIG]\r\nsiteRoot=" << site << "\r\nquickReadUrl=" << site << "/quickread/\r\n";
        const double b = TimeToPaint(bare, {site + "/index.html"}, home);
        const double c = TimeToPaint(client, {}, home);
        // Failed runs (-1) are printed but kept out of the report.
        if (b >= 0) bareMs.push_back(b);
        if (c >= 0) clientMs.push_back(c);
        std::printf("run %d: bare %.1f ms, client %.1f ms\n", i + 1, b, c);
        std::fflush(stdout);
        std::system(("rm -rf '" + home + "'").c_str());
    }
    Report("bare one-web-view", bareMs);
    Report("quorvia main window", clientMs);
    return 0;
}
