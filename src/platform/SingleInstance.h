#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/InstanceProtocol.h"

// One running instance per user: a lock that the first instance holds until it ends (an
// exclusive file lock here, the named mutex "悦卷阅读器" on Windows; the system drops either
// when the process dies), and a request channel to it that only the same user can reach
// (a local socket in the user's private runtime folder here; a named pipe whose name
// carries the user's SID, open to that user alone, on Windows).
namespace qv::platform {

enum class ForwardResult {
    kDelivered,  // the running instance has handled the request
    kFirstGone,  // it ended first: `guard` is now ours, this process is the first instance
    kFailed,     // the request is too large, or the system gives nothing to reach it with
};

class CInstanceGuard;

// Second instance (whose `guard` found the place taken): sends one request and blocks until
// the running instance has handled it, however long that takes. A running instance that is
// busy (or still starting, or ending) takes it later, so the sender keeps trying, looking
// every `poll`, for as long as the instance holding the place lives.
ForwardResult ForwardToFirstInstance(const InstanceRequest& request, CInstanceGuard& guard,
                                     std::chrono::milliseconds poll = std::chrono::milliseconds(200));

class CInstanceGuard {
public:
    enum class State {
        kOurs,         // this process is the first instance
        kTaken,        // another one is
        kUnavailable,  // the system gives nothing to decide it with
    };

    CInstanceGuard();
    ~CInstanceGuard();
    CInstanceGuard(const CInstanceGuard&) = delete;
    CInstanceGuard& operator=(const CInstanceGuard&) = delete;

    // Tries to become the first instance; once ours it stays ours until destroyed. Call it
    // from a thread that lives as long as the program (the Windows mutex belongs to it).
    State Acquire();

private:
    friend ForwardResult ForwardToFirstInstance(const InstanceRequest&, CInstanceGuard&,
                                                std::chrono::milliseconds);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The running instance's end of the channel. Each request is handed to `onRequest` on the
// thread that made the server, from that thread's event loop (Qt's here, the message loop
// on Windows, which Qt's runs there); its sender stays blocked until `onRequest` returns.
// Requests are taken one at a time.
class CRequestServer {
public:
    using Handler = std::function<void(const InstanceRequest&)>;

    explicit CRequestServer(Handler onRequest);
    ~CRequestServer();
    CRequestServer(const CRequestServer&) = delete;
    CRequestServer& operator=(const CRequestServer&) = delete;

    // Opens the channel; false when it cannot be had (it is someone else's).
    bool Listen();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace qv::platform
