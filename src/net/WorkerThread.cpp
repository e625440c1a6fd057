/*
 * Runs one procedure at a time on a std::thread that first waits at a gate until Resume opens it,
 * with m_running saying whether the procedure is still going. Start joins a finished previous
 * thread before launching another. Join calls Abort, opens the gate and then joins, so even a
 * thread that was never resumed reaches its end. Notify posts the owner message with the stored
 * cookie.
 */
#include "net/WorkerThread.h"

CWorkerThread::~CWorkerThread() {
    // Derived classes join in their own destructor (Abort is virtual); this catches the rest.
    if (m_thread.joinable()) {
        Resume();
        m_thread.join();
    }
}

bool CWorkerThread::Start(IMessageTarget* owner, unsigned ownerMessage, ThreadProc proc,
                          std::intptr_t cookie) {
    if (m_thread.joinable()) {
        if (m_running.load()) return false;
        Join();
    }
    m_owner = owner;
    m_ownerMessage = ownerMessage;
    m_cookie = cookie;
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        // Close the gate for this run, so that a Resume left from the previous run cannot let the
        // new thread through early.
        m_resumed = false;
    }
    m_running = true;
    try {
        m_thread = std::thread([this, proc] {
            {
                std::unique_lock<std::mutex> lock(m_gateMutex);
                m_gate.wait(lock, [this] { return m_resumed; });
            }
            proc(this);
            m_running = false;
        });
    } catch (const std::system_error&) {
        m_running = false;
        return false;
    }
    return true;
}

bool CWorkerThread::Resume() {
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        m_resumed = true;
    }
    m_gate.notify_all();
    return true;
}

void CWorkerThread::Stop() { Join(); }

void CWorkerThread::Join() {
    if (!m_thread.joinable()) return;
    Abort();
    // A thread that was never resumed must still get to its end.
    Resume();
    m_thread.join();
}

void CWorkerThread::Notify(unsigned code) {
    if (m_owner) m_owner->PostMsg(m_ownerMessage, code, m_cookie);
}

void CWorkerThread::NotifyLast(unsigned code) {
    m_running = false;
    Notify(code);
}
