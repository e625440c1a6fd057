#include "net/TextRequest.h"

#include "net/HttpGetText.h"

CTextRequest::~CTextRequest() {
    if (m_thread.joinable()) m_thread.join();
}

bool CTextRequest::Start(IMessageTarget* owner, unsigned ownerMessage, const std::string& url) {
    if (m_running.load()) return false;
    if (m_thread.joinable()) m_thread.join();
    m_running = true;
    m_result = qv::Result::Ok;
    m_text.clear();
    m_thread = std::thread([this, owner, ownerMessage, url] {
        std::string text;
        const qv::HResult hr = HttpGetText(url, text);
        m_result = hr;
        m_text = std::move(text);
        m_running = false;
        // The post is the last touch: the owner may start the next request while handling it.
        if (owner) owner->PostMsg(ownerMessage, 0, 0);
    });
    return true;
}
