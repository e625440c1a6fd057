#pragma once

#include <memory>

// For a console program that polls instead of running an event loop: the requests to
// stop that come from outside (Ctrl+C and SIGTERM here; Ctrl+C, Ctrl+Break and a closed
// console on Windows) set a flag its loop reads, so that it closes what it has open
// before it ends. One at a time; the destructor puts back the handling it found.
namespace qv::platform {

class CStopRequest {
public:
    CStopRequest();
    ~CStopRequest();
    CStopRequest(const CStopRequest&) = delete;
    CStopRequest& operator=(const CStopRequest&) = delete;

    // False when the handlers could not be set up (the requests then end the program).
    bool IsInstalled() const;
    // True once a request to stop has come.
    bool Requested() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace qv::platform
