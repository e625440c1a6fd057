#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Worker threads that run jobs in the order they were given, for work that can take
// seconds (checking a signature, copying a book, closing a download) and must not hold up
// a window. What has to follow a job on the owner's thread is handed in as `done`: once
// the job has run, the worker calls `wake`, which must only post to the owner; the owner
// then calls RunFinished on its own thread. Nothing of the owner is touched on the worker
// except through the jobs themselves. With one thread the jobs also finish in order.
class CWorkQueue {
public:
    // What the destructor does with jobs not started yet.
    enum class AtEnd { DropQueued, FinishQueued };

    explicit CWorkQueue(std::function<void()> wake, int threads = 1, AtEnd atEnd = AtEnd::DropQueued);
    // Finishes the jobs that are running (and, with FinishQueued, every one given), drops
    // the rest, and joins. The `done` of finished jobs is not run: an owner that must see
    // every outcome calls Drain first.
    ~CWorkQueue();
    CWorkQueue(const CWorkQueue&) = delete;
    CWorkQueue& operator=(const CWorkQueue&) = delete;

    void Post(std::function<void()> work, std::function<void()> done = {});
    // Posts many jobs, in order, under one lock and with one wake-up of the workers (a
    // thousand posted one by one wake a worker a thousand times).
    using Jobs = std::vector<std::pair<std::function<void()>, std::function<void()>>>;
    void PostAll(Jobs jobs);
    // On the owner's thread: runs `done` of every finished job, in finishing order.
    void RunFinished();
    // On the owner's thread: waits until every job given has run, running each `done`
    // as its job finishes (a `done` may post more jobs).
    void Drain();
    // Jobs given and not yet reported by RunFinished.
    int Pending() const;
    // Drops the jobs not started yet (their `done` never runs); the running one goes on.
    void DropQueued();

private:
    struct Job {
        std::function<void()> work;
        std::function<void()> done;
    };
    void Run();

    std::function<void()> m_wake;
    AtEnd m_atEnd;
    mutable std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_finishedCv;
    std::deque<Job> m_queue;
    std::vector<std::function<void()>> m_finished;
    int m_pending = 0;  // queued, running or finished but not yet reported
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};
