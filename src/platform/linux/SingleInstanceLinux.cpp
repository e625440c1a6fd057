/*
 * Puts the platform's instance guard, request server and forwarding call on top of the instance
 * lock and instance server, translating their result enums. ForwardToFirstInstance passes the
 * forwarding code the lock that the guard itself holds.
 */
#include "platform/SingleInstance.h"

#include "platform/InstanceChannel.h"

namespace qv::platform {

struct CInstanceGuard::Impl {
    CInstanceLock lock;
};

CInstanceGuard::CInstanceGuard() : m_impl(std::make_unique<Impl>()) {}
CInstanceGuard::~CInstanceGuard() = default;

CInstanceGuard::State CInstanceGuard::Acquire() {
    switch (m_impl->lock.Acquire()) {
        case CInstanceLock::State::kOurs:
            return State::kOurs;
        case CInstanceLock::State::kTaken:
            return State::kTaken;
        // A blocked lock is reported as unavailable, so callers see only three states.
        case CInstanceLock::State::kUnavailable:
        case CInstanceLock::State::kBlocked:
            break;
    }
    return State::kUnavailable;
}

namespace {

// Turns the server's two callbacks into calls to a single InstanceRequest handler; with an empty
// handler, requests are dropped.
class CHandlerReceiver : public IInstanceRequestReceiver {
public:
    explicit CHandlerReceiver(CRequestServer::Handler handler) : m_handler(std::move(handler)) {}
    void OnCopyData(unsigned long code, const std::string& data) override {
        if (m_handler) m_handler({InstanceRequest::Kind::CopyData, code, data});
    }
    void OnInstanceCommand(int id) override {
        // The command id travels in the request's code field, and the data is left empty.
        if (m_handler) m_handler({InstanceRequest::Kind::Command, static_cast<unsigned long>(id), {}});
    }

private:
    CRequestServer::Handler m_handler;
};

}  // namespace

struct CRequestServer::Impl {
    // receiver is declared before server, so it is built first and destroyed last. The pointer
    // given to server therefore stays valid for server's whole life.
    explicit Impl(Handler handler) : receiver(std::move(handler)), server(&receiver) {}
    CHandlerReceiver receiver;
    CInstanceServer server;
};

CRequestServer::CRequestServer(Handler onRequest) : m_impl(std::make_unique<Impl>(std::move(onRequest))) {}
CRequestServer::~CRequestServer() = default;

bool CRequestServer::Listen() { return m_impl->server.Listen(); }

ForwardResult ForwardToFirstInstance(const InstanceRequest& request, CInstanceGuard& guard,
                                     std::chrono::milliseconds poll) {
    // Reaches into the guard's Impl so that forwarding uses the same lock object that Acquire
    // used.
    switch (ForwardToRunningInstance(request, guard.m_impl->lock, poll)) {
        case ::ForwardResult::kDelivered:
            return ForwardResult::kDelivered;
        case ::ForwardResult::kFirstGone:
            return ForwardResult::kFirstGone;
        case ::ForwardResult::kFailed:
            break;
    }
    return ForwardResult::kFailed;
}

}  // namespace qv::platform
