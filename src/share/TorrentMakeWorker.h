#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "share/TorrentMake.h"
#include "util/MessageTarget.h"

// Runs one torrent make at a time on its own thread, reporting to its owner by posted
// messages only: `progressMsg` with wParam pieces done and lParam pieces in all, now and
// then while hashing; then `doneMsg` once, wParam the TorrentMakeResult. The owner calls
// Finish when `doneMsg` arrives. Destroying the worker cancels a running make and waits
// for it, so nothing is written after its owner has gone.
class CTorrentMakeWorker {
public:
    CTorrentMakeWorker() = default;
    ~CTorrentMakeWorker();
    CTorrentMakeWorker(const CTorrentMakeWorker&) = delete;
    CTorrentMakeWorker& operator=(const CTorrentMakeWorker&) = delete;

    // False while a make is running.
    bool Start(const TorrentMakeRequest& request, IMessageTarget* owner, unsigned progressMsg,
               unsigned doneMsg);
    // Asks a running make to stop; its `doneMsg` then says Cancelled (or what it had
    // already become when the request came too late to stop it).
    void Cancel() { m_cancel = true; }
    // Waits for the thread that has posted `doneMsg`.
    void Finish();
    // From Start until Finish.
    bool IsRunning() const { return m_thread.joinable(); }

private:
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
};
