#pragma once

#include <functional>
#include <memory>

// The requests to end that come from outside the program, turned into one call on the
// thread that made the watch, from its event loop: SIGTERM, SIGINT and SIGHUP (a desktop
// logout) here; Ctrl+C, Ctrl+Break, a closed console, a logoff or a shutdown
// (WM_QUERYENDSESSION / WM_ENDSESSION and the console-control events) on Windows. After
// the first request the system's own handling is back, so a second one ends a program
// whose exit hangs. One watch at a time.
namespace qv::platform {

enum class EndRequest {
    kTerminate,   // SIGTERM; Windows: a closed console
    kInterrupt,   // SIGINT; Windows: Ctrl+C or Ctrl+Break
    kSessionEnd,  // SIGHUP; Windows: logoff or shutdown
};

class CSessionEndWatch {
public:
    explicit CSessionEndWatch(std::function<void(EndRequest)> onEnd);
    ~CSessionEndWatch();
    CSessionEndWatch(const CSessionEndWatch&) = delete;
    CSessionEndWatch& operator=(const CSessionEndWatch&) = delete;

    // False when the watch could not be set up (the requests then take their default course).
    bool IsInstalled() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace qv::platform
