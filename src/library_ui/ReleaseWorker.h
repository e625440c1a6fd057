#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "bt/DLBT.h"

// Closes kernel downloaders off the window's thread. The kernel's release returns only
// once the companion file is written and the session has let go of the files, which can
// take seconds on a busy disk; the window must not wait for that. What has to follow a
// release (moving the data, opening the torrent again) is handed in as `done` and runs
// on the owner's thread once the release has finished.
class CReleaseWorker {
public:
    // `wake` runs on a worker thread whenever releases have finished; it must only post
    // (the owner then calls RunFinished on its own thread).
    CReleaseWorker(std::function<void()> wake, int threads = 4);
    // Finishes every release asked for (without running their `done`), then joins.
    ~CReleaseWorker();
    CReleaseWorker(const CReleaseWorker&) = delete;
    CReleaseWorker& operator=(const CReleaseWorker&) = delete;

    void Release(DLBT_HANDLE h, bool deleteFiles, std::function<void()> done);
    // On the owner's thread: runs `done` of every finished release, in finishing order.
    void RunFinished();
    // On the owner's thread: waits until nothing is left to release, running each `done`
    // as its release finishes (a `done` may ask for more releases).
    void Drain();
    // Releases asked for and not yet reported by RunFinished.
    int Pending() const;

private:
    struct Job {
        DLBT_HANDLE handle;
        bool deleteFiles;
        std::function<void()> done;
    };
    void Run();

    std::function<void()> m_wake;
    mutable std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_finishedCv;
    std::deque<Job> m_queue;
    std::vector<std::function<void()>> m_finished;
    int m_pending = 0;  // queued, running or finished but not yet run
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};
