#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "util/MessageTarget.h"

// One background thread at a time, reporting to its owner by posted messages only.
// The thread is created "suspended": it waits for Resume before it runs its procedure,
// so the caller can finish setting up the fetch it belongs to.
class CWorkerThread {
public:
    using ThreadProc = void (*)(CWorkerThread* self);

    CWorkerThread() = default;
    virtual ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Refuses (false) while the previous thread is still running.
    virtual bool Start(IMessageTarget* owner, unsigned ownerMessage, ThreadProc proc, std::intptr_t cookie);
    virtual bool Resume();
    virtual void Stop();
    // Aborts a running thread and waits for it without limit.
    virtual void Join();
    // Posts the owner message: first parameter the code, second the cookie.
    virtual void Notify(unsigned code);
    virtual void Abort() {}

    bool IsRunning() const { return m_running.load(); }

protected:
    // Posts the fetch's last notification. The thread counts as ended from here on, so an
    // owner that starts the next fetch while handling it is not refused.
    void NotifyLast(unsigned code);

private:
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::mutex m_gateMutex;
    std::condition_variable m_gate;
    bool m_resumed = false;
    IMessageTarget* m_owner = nullptr;
    unsigned m_ownerMessage = 0;
    std::intptr_t m_cookie = 0;
};
