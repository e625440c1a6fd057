#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "net/HttpGetText.h"
#include "util/MessageTarget.h"
#include "util/ResultCodes.h"

// One HttpGetText at a time on a worker thread, for a window that waits for a short
// answer without freezing. When the answer is in, the owner gets `ownerMessage` (both
// parameters 0) and reads Result() and Text() on its own thread. The request fails at
// its deadline; the destructor aborts a running one (its owner hears nothing more) and
// waits the second or so that takes, so a window closing never waits for a server.
class CTextRequest {
public:
    CTextRequest() = default;
    ~CTextRequest();
    CTextRequest(const CTextRequest&) = delete;
    CTextRequest& operator=(const CTextRequest&) = delete;

    // False (and nothing sent) while the previous request still runs.
    bool Start(IMessageTarget* owner, unsigned ownerMessage, const std::string& url,
               std::chrono::milliseconds deadline = kTextRequestDeadline);
    bool IsRunning() const { return m_running.load(); }

    // The finished request's result and text (valid once the owner message has arrived).
    qv::HResult Result() const { return m_result; }
    const std::string& Text() const { return m_text; }

private:
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_abort{false};
    qv::HResult m_result = qv::Result::Ok;
    std::string m_text;
};
