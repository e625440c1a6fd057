/*
 * Gathers the figures the kernel benchmarks print: CPU seconds of the process itself or of its
 * waited-for children from getrusage, a memory field from /proc status, wall-clock seconds on the
 * steady clock, and a test file of pseudo-random bytes written in 1 MiB blocks.
 */
#pragma once

// Small helpers shared by the kernel benchmarks (run by hand, never by ctest).

#include <sys/resource.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace benchbt {

inline double CpuSecondsSelf() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    // User plus system time, with seconds and microseconds summed separately: 2 s 400000 µs of
    // user time and 0 s 600000 µs of system time give 3.0.
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

inline double CpuSecondsChildren() {
    rusage ru{};
    ::getrusage(RUSAGE_CHILDREN, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// A field of /proc/<pid>/status in KiB ("VmRSS", "VmHWM"); -1 when absent.
inline long StatusKiB(int pid, const std::string& field) {
    // A pid of 0 reads the calling process through /proc/self. An unreadable file ends the loop at
    // once and yields -1.
    std::ifstream in("/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Writes `bytes` of a cheap pseudo-random pattern (not compressible, not all zero).
inline bool WritePatternFile(const std::string& path, long long bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::string block(1 << 20, '\0');
    std::uint64_t x = 88172645463325252ull;
    for (long long done = 0; done < bytes; done += static_cast<long long>(block.size())) {
        for (std::size_t i = 0; i < block.size(); i += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            std::memcpy(&block[i], &x, 8);
        }
        // The last block is cut short, so 1.5 MiB is written as 1 MiB and then 512 KiB.
        const std::size_t n = static_cast<std::size_t>(std::min<long long>(bytes - done, block.size()));
        if (std::fwrite(block.data(), 1, n, f) != n) {
            std::fclose(f);
            return false;
        }
    }
    return std::fclose(f) == 0;
}

inline double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace benchbt
