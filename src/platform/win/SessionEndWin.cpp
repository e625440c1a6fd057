#include "platform/SessionEnd.h"

#include <atomic>

#include "platform/win/MessageWindow.h"

namespace qv::platform {

namespace {

constexpr UINT kEndMessage = WM_APP + 2;
// A closed console, a logoff or a shutdown ends the process once the handler returns,
// at the latest some seconds after the event: the exit must have run by then.
constexpr DWORD kExitWaitMs = 4500;

}  // namespace

struct CSessionEndWatch::Impl {
    std::function<void(EndRequest)> onEnd;
    std::unique_ptr<win::CMessageWindow> window;
    HANDLE exited = nullptr;  // set once onEnd has returned
    std::atomic<bool> fired{false};
    bool installed = false;

    void Fire(EndRequest request) {
        if (onEnd) onEnd(request);
        ::SetEvent(exited);
    }

    static BOOL WINAPI OnConsoleEvent(DWORD type);
    static inline Impl* current = nullptr;  // one watch at a time
};

BOOL WINAPI CSessionEndWatch::Impl::OnConsoleEvent(DWORD type) {
    Impl* self = Impl::current;
    // After the first request the system's own handling is back.
    if (!self || self->fired.exchange(true)) return FALSE;
    EndRequest request = EndRequest::kInterrupt;
    if (type == CTRL_CLOSE_EVENT)
        request = EndRequest::kTerminate;
    else if (type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
        request = EndRequest::kSessionEnd;
    // This runs on a thread of the system's: the exit runs on the watch's own thread.
    ::PostMessageW(self->window->Handle(), kEndMessage, static_cast<WPARAM>(request), 0);
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
        ::WaitForSingleObject(self->exited, kExitWaitMs);
    return TRUE;
}

CSessionEndWatch::CSessionEndWatch(std::function<void(EndRequest)> onEnd) : m_impl(std::make_unique<Impl>()) {
    m_impl->onEnd = std::move(onEnd);
    if (Impl::current) return;
    m_impl->exited = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Top-level, so that it hears the WM_QUERYENDSESSION broadcast.
    m_impl->window = std::make_unique<win::CMessageWindow>(
        L"QuorviaSessionEnd", true, [impl = m_impl.get()](UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
            switch (msg) {
                case WM_QUERYENDSESSION:
                    result = TRUE;  // the program never holds the session up
                    return true;
                case WM_ENDSESSION:
                    // The process may be ended as soon as this returns: the exit runs now.
                    if (wParam && !impl->fired.exchange(true)) impl->Fire(EndRequest::kSessionEnd);
                    result = 0;
                    return true;
                case kEndMessage:
                    impl->Fire(static_cast<EndRequest>(wParam));
                    result = 0;
                    return true;
                default:
                    return false;
            }
        });
    if (!m_impl->exited || !m_impl->window->Handle()) {
        m_impl->window.reset();
        return;
    }
    Impl::current = m_impl.get();
    ::SetConsoleCtrlHandler(&Impl::OnConsoleEvent, TRUE);
    m_impl->installed = true;
}

CSessionEndWatch::~CSessionEndWatch() {
    if (m_impl->installed) {
        ::SetConsoleCtrlHandler(&Impl::OnConsoleEvent, FALSE);
        Impl::current = nullptr;
    }
    m_impl->window.reset();
    if (m_impl->exited) ::CloseHandle(m_impl->exited);
}

bool CSessionEndWatch::IsInstalled() const { return m_impl->installed; }

}  // namespace qv::platform
