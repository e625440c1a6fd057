#include "net/TextRequest.h"

CTextRequest::~CTextRequest() {
    m_abort = true;
    if (m_thread.joinable()) m_thread.join();
}

bool CTextRequest::Start(IMessageTarget* owner, unsigned ownerMessage, const std::string& url,
                         std::chrono::milliseconds deadline) {
    if (m_running.load()) return false;
    if (m_thread.joinable()) m_thread.join();
    m_running = true;
    m_abort = false;
    m_result = qv::Result::Ok;
    m_text.clear();
    m_thread = std::thread([this, owner, ownerMessage, url, deadline] {
        std::string text;
        const qv::HResult hr = HttpGetText(url, text, nullptr, {deadline, &m_abort});
        m_result = hr;
        m_text = std::move(text);
        m_running = false;
        // Aborted only by the destructor: the owner is going away.
        if (m_abort.load()) return;
        // The post is the last touch: the owner may start the next request while handling it.
        if (owner) owner->PostMsg(ownerMessage, 0, 0);
    });
    return true;
}
