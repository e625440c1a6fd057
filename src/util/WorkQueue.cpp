/*
 * Workers pop jobs from a shared deque under one mutex, run them unlocked, and move each job's
 * done onto a finished list. The owner empties that list with RunFinished or Drain. m_pending
 * counts a job from posting until its done is handed out; DropQueued and the destructor's drop
 * clear queued jobs.
 */
#include "util/WorkQueue.h"

#include <algorithm>

CWorkQueue::CWorkQueue(std::function<void()> wake, int threads, AtEnd atEnd)
    : m_wake(std::move(wake)), m_atEnd(atEnd) {
    // Starts at least one worker, even for a zero or negative count.
    for (int i = 0; i < std::max(1, threads); ++i) m_threads.emplace_back([this] { Run(); });
}

CWorkQueue::~CWorkQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        // With FinishQueued the queue stays, and workers empty it before they return.
        if (m_atEnd == AtEnd::DropQueued) m_queue.clear();
    }
    m_work.notify_all();
    for (std::thread& t : m_threads) t.join();
}

void CWorkQueue::Post(std::function<void()> work, std::function<void()> done) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({std::move(work), std::move(done)});
        ++m_pending;
    }
    m_work.notify_one();
}

void CWorkQueue::PostAll(Jobs jobs) {
    if (jobs.empty()) return;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [work, done] : jobs) m_queue.push_back({std::move(work), std::move(done)});
        m_pending += static_cast<int>(jobs.size());
    }
    m_work.notify_all();
}

void CWorkQueue::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_work.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            // The queue is empty here only once m_stop is set.
            if (m_queue.empty()) return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (job.work) job.work();
        {
            std::lock_guard lock(m_mutex);
            // A job without done still adds an entry, so RunFinished lowers m_pending for it too.
            m_finished.push_back(job.done ? std::move(job.done) : std::function<void()>([] {}));
            // A stopping worker under DropQueued leaves without waking the owner.
            if (m_stop && m_atEnd == AtEnd::DropQueued) return;
        }
        m_finishedCv.notify_all();
        if (m_wake) m_wake();
    }
}

void CWorkQueue::RunFinished() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(m_mutex);
        ready.swap(m_finished);
        m_pending -= static_cast<int>(ready.size());
    }
    for (auto& done : ready) done();
}

void CWorkQueue::Drain() {
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // Checked before waiting: with nothing pending, no finished entry would ever arrive
            // and the wait would never end.
            if (m_pending == 0) return;
            m_finishedCv.wait(lock, [this] { return !m_finished.empty(); });
        }
        RunFinished();
    }
}

int CWorkQueue::Pending() const {
    std::lock_guard lock(m_mutex);
    return m_pending;
}

void CWorkQueue::DropQueued() {
    std::lock_guard lock(m_mutex);
    // Only queued jobs leave the count; a running job's done still arrives.
    m_pending -= static_cast<int>(m_queue.size());
    m_queue.clear();
}
