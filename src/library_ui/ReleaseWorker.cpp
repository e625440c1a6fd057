/*
 * Runs a pool of threads over one shared job queue. Each job calls the kernel's release outside
 * the lock and then appends the job's `done` to a finished list. The owner thread runs those
 * callbacks through RunFinished, or waits for them through Drain. `m_pending` counts a job from
 * Release until RunFinished has run its `done`, and one mutex guards every field.
 */
#include "library_ui/ReleaseWorker.h"

CReleaseWorker::CReleaseWorker(std::function<void()> wake, int threads) : m_wake(std::move(wake)) {
    // The max gives at least one thread even for a count of zero or less.
    for (int i = 0; i < std::max(1, threads); ++i) m_threads.emplace_back([this] { Run(); });
}

CReleaseWorker::~CReleaseWorker() {
    {
        std::lock_guard lock(m_mutex);
        // Setting the flag under the lock means a worker cannot miss it between testing its wait
        // predicate and starting to wait.
        m_stop = true;
    }
    m_work.notify_all();
    for (std::thread& t : m_threads) t.join();
}

void CReleaseWorker::Release(DLBT_HANDLE h, bool deleteFiles, std::function<void()> done) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({h, deleteFiles, std::move(done)});
        ++m_pending;
    }
    m_work.notify_one();
}

void CReleaseWorker::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_work.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            // Downloaders asked to close are closed even at the end; only then may it stop.
            if (m_queue.empty()) return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // The slow kernel call runs unlocked, so other workers and Release calls go on meanwhile.
        DLBT_Downloader_Release(job.handle, job.deleteFiles ? 1 : 0);
        {
            std::lock_guard lock(m_mutex);
            // A missing `done` is stored as a no-op, so every finished job adds exactly one entry
            // and RunFinished's subtraction keeps `m_pending` exact.
            m_finished.push_back(job.done ? std::move(job.done) : std::function<void()>([] {}));
        }
        m_finishedCv.notify_all();
        if (m_wake) m_wake();
    }
}

void CReleaseWorker::RunFinished() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(m_mutex);
        // The swap happens under the lock, but the callbacks run after it is released. A `done`
        // that calls Release therefore does not block on the same mutex.
        ready.swap(m_finished);
        m_pending -= static_cast<int>(ready.size());
    }
    for (auto& done : ready) done();
}

void CReleaseWorker::Drain() {
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // A nonzero count means some job is queued, running or finished. The wait returns at
            // once if one has already finished.
            if (m_pending == 0) return;
            m_finishedCv.wait(lock, [this] { return !m_finished.empty(); });
        }
        RunFinished();
    }
}

int CReleaseWorker::Pending() const {
    std::lock_guard lock(m_mutex);
    return m_pending;
}
