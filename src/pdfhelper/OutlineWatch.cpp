/*
 * Starts a watcher thread at construction that sleeps until Arm, then wakes every kPoll to compare
 * the elapsed time and the growth in resident memory with the budgets. If either is exceeded, it
 * ends the process with kExitCode. Arm records the start and the baseline, Disarm clears the flag,
 * and the destructor sets m_stopping and joins.
 */
#include "pdfhelper/OutlineWatch.h"

#include <cstdlib>

#include "platform/ProcessMemory.h"

namespace {
// How often a running read is looked at: a looping one grows some 17 MB meanwhile.
constexpr std::chrono::milliseconds kPoll{100};
}  // namespace

// m_thread is declared last, so the mutex, condition and flags exist before Run touches them.
COutlineWatch::COutlineWatch() : m_thread([this] { Run(); }) {}

COutlineWatch::~COutlineWatch() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void COutlineWatch::Arm() {
    const std::uint64_t baseline = qv::platform::ResidentBytes();
    {
        std::lock_guard lock(m_mutex);
        m_armed = true;
        m_start = std::chrono::steady_clock::now();
        m_baseline = baseline;
    }
    m_wake.notify_all();
}

void COutlineWatch::Disarm() {
    std::lock_guard lock(m_mutex);
    m_armed = false;
}

void COutlineWatch::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!m_armed) {
            m_wake.wait(lock, [this] { return m_armed || m_stopping; });
            continue;
        }
        m_wake.wait_for(lock, kPoll);
        if (!m_armed || m_stopping) continue;
        const std::uint64_t resident = qv::platform::ResidentBytes();
        const bool tooLong = std::chrono::steady_clock::now() - m_start > kTimeBudget;
        // Memory that shrank below the baseline counts as no growth, rather than wrapping the
        // unsigned difference.
        const bool tooBig = resident > m_baseline && resident - m_baseline > kMemoryBudget;
        if (tooLong || tooBig) std::_Exit(kExitCode);
    }
}
