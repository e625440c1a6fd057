/*
 * Turns the signals reported by the exit-signal watcher into end requests for the caller's
 * callback. The watcher lives in Impl, so it is held for as long as the watch object is.
 */
#include <csignal>

#include "platform/ExitSignals.h"
#include "platform/SessionEnd.h"

namespace qv::platform {

struct CSessionEndWatch::Impl {
    explicit Impl(std::function<void(EndRequest)> onEnd)
        : exitSignals([onEnd = std::move(onEnd)](int sig) {
              if (!onEnd) return;
              // SIGINT becomes kInterrupt and SIGHUP kSessionEnd; any other signal number passed
              // in becomes kTerminate.
              onEnd(sig == SIGINT   ? EndRequest::kInterrupt
                    : sig == SIGHUP ? EndRequest::kSessionEnd
                                    : EndRequest::kTerminate);
          }) {}
    CExitSignals exitSignals;
};

CSessionEndWatch::CSessionEndWatch(std::function<void(EndRequest)> onEnd)
    : m_impl(std::make_unique<Impl>(std::move(onEnd))) {}
CSessionEndWatch::~CSessionEndWatch() = default;

bool CSessionEndWatch::IsInstalled() const { return m_impl->exitSignals.IsInstalled(); }

}  // namespace qv::platform
