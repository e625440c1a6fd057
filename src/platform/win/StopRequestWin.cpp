#include <atomic>

#include "platform/StopRequest.h"
#include "platform/win/Win32.h"

namespace qv::platform {

namespace {

// A closed console ends the process once the handler returns, at the latest some
// seconds after the event: the handler waits that long for the program to have stopped.
constexpr DWORD kCloseWaitMs = 4500;

std::atomic<bool> g_requested{false};
bool g_taken = false;  // one at a time

// Set while no program is stopping. It lives as long as the process, so that a handler
// still waiting on a thread of the system's never holds a closed handle.
HANDLE StoppedEvent() {
    static const struct Event {
        HANDLE h = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
        ~Event() {
            if (h) ::CloseHandle(h);
        }
    } event;
    return event.h;
}

BOOL WINAPI OnConsoleEvent(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return FALSE;
    g_requested = true;
    if (type == CTRL_CLOSE_EVENT) ::WaitForSingleObject(StoppedEvent(), kCloseWaitMs);
    return TRUE;
}

}  // namespace

struct CStopRequest::Impl {
    bool installed = false;
};

CStopRequest::CStopRequest() : m_impl(std::make_unique<Impl>()) {
    if (g_taken || !StoppedEvent()) return;
    g_requested = false;
    ::ResetEvent(StoppedEvent());
    if (!::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE)) {
        ::SetEvent(StoppedEvent());
        return;
    }
    g_taken = m_impl->installed = true;
}

CStopRequest::~CStopRequest() {
    if (!m_impl->installed) return;
    ::SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
    ::SetEvent(StoppedEvent());
    g_taken = false;
}

bool CStopRequest::IsInstalled() const { return m_impl->installed; }

bool CStopRequest::Requested() const { return m_impl->installed && g_requested; }

}  // namespace qv::platform
