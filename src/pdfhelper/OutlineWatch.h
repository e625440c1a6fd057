#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// Ends the helper when reading an outline costs what no real book's does. Qt's bookmark
// model reads the whole outline before any of it can be looked at, with no guard against
// loops: an entry that is its own later sibling makes it run (and allocate) forever, so
// only the time and memory it takes can tell. The reader hears the helper go and leaves
// that book's contents unread.
//
// Measured on this machine: 10,000 entries over pages of text take 8 s and 400 MB;
// 240 entries over pages of 2,500 drawn shapes each 1.1 s and 175 MB (the model loads
// every entry's page); a looping outline grows by some 170 MB a second.
class COutlineWatch {
public:
    static constexpr std::chrono::seconds kTimeBudget{120};
    static constexpr std::uint64_t kMemoryBudget = 1536ull << 20;  // above what was resident at the start
    // The helper's exit code when it ends a read.
    static constexpr int kExitCode = 3;

    COutlineWatch();
    ~COutlineWatch();
    COutlineWatch(const COutlineWatch&) = delete;
    COutlineWatch& operator=(const COutlineWatch&) = delete;

    // An outline read starts, and has ended.
    void Arm();
    void Disarm();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_armed = false;
    bool m_stopping = false;
    std::chrono::steady_clock::time_point m_start;
    std::uint64_t m_baseline = 0;
    std::thread m_thread;
};
