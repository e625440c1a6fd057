// make-torrent of a 1 GiB file against sha1sum of the same file, in the same run
// (goal: within 1.5x).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchCommon.h"
#include "util/AppPath.h"
#include "util/FileSystem.h"

namespace {

// Returns the wall time even when the command fails; a failure is only reported on stderr.
double TimeCommand(const std::string& cmd) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    return benchbt::Seconds(t0);
}

}  // namespace

int main(int argc, char** argv) {
    const long long mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    char tmpl[] = "/tmp/quorvia-bench-make-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    const std::string file = dir + "/big.bin";
    if (!benchbt::WritePatternFile(file, mib * 1024 * 1024)) return 1;
    const std::string cli = DirName(GetExePath()) + "quorvia-cli";
    TimeCommand("sha1sum '" + file + "' > /dev/null");  // warm the page cache
    // Takes the best of three runs each, starting from 1e9 s so the first run always replaces it.
    double sha = 1e9, make = 1e9;
    for (int i = 0; i < 3; ++i) {
        sha = std::min(sha, TimeCommand("sha1sum '" + file + "' > /dev/null"));
        make = std::min(make, TimeCommand("'" + cli + "' make-torrent '" + file + "' -o '" + dir +
                                          "/big.torrent' > /dev/null"));
    }
    // The ratio is make-torrent time over sha1sum time: 1.2 s against 0.8 s prints 1.50.
    std::printf("%lld MiB: sha1sum %.2f s (%.0f MB/s), make-torrent %.2f s (%.0f MB/s), ratio %.2f\n", mib,
                sha, mib * 1.048576 / sha, make, mib * 1.048576 / make, make / sha);
    // Removes the file and torrent; the exit status reflects only this cleanup.
    std::string cmd = "rm -rf '" + dir + "'";
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
