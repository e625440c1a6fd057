/*
 * Records SIGINT and SIGTERM in a flag that the caller polls; at most one CStopRequest holds these
 * handlers at a time, and its destructor puts back the handlers it found.
 */
#include <csignal>

#include "platform/StopRequest.h"

namespace qv::platform {

namespace {

volatile std::sig_atomic_t g_requested = 0;
bool g_taken = false;  // one at a time

extern "C" void OnStopSignal(int) { g_requested = 1; }

}  // namespace

struct CStopRequest::Impl {
    struct sigaction oldInt {};
    struct sigaction oldTerm {};
    bool installed = false;
};

CStopRequest::CStopRequest() : m_impl(std::make_unique<Impl>()) {
    if (g_taken) return;
    // Cleared on install, so a signal caught under an earlier holder does not count.
    g_requested = 0;
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    action.sa_flags = SA_RESTART;  // as std::signal: the program's system calls carry on
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGINT, &action, &m_impl->oldInt) != 0) return;
    if (::sigaction(SIGTERM, &action, &m_impl->oldTerm) != 0) {
        ::sigaction(SIGINT, &m_impl->oldInt, nullptr);
        return;
    }
    g_taken = m_impl->installed = true;
}

CStopRequest::~CStopRequest() {
    if (!m_impl->installed) return;
    ::sigaction(SIGINT, &m_impl->oldInt, nullptr);
    ::sigaction(SIGTERM, &m_impl->oldTerm, nullptr);
    g_taken = false;
}

bool CStopRequest::IsInstalled() const { return m_impl->installed; }

// An object that failed to install never reports a request, even when the installed one has seen a
// signal.
bool CStopRequest::Requested() const { return m_impl->installed && g_requested != 0; }

}  // namespace qv::platform
