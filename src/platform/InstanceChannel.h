#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <QObject>

#include "platform/InstanceProtocol.h"
#include "platform/InstanceRequests.h"

class QLocalServer;
class QLocalSocket;

// Marks the first instance of the user's session: an exclusive lock on a file in the
// user's private runtime folder, held until the process ends (the system drops it
// even after a crash).
class CInstanceLock {
public:
    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // True when this process is now the first instance.
    bool TryAcquire();

private:
    int m_fd = -1;
};

// The running instance's end of the channel: a local socket in the user's private
// runtime folder that only the same user can reach. Requests go to the receiver on
// the UI thread; the sender is answered once the receiver has returned.
class CInstanceServer : public QObject {
    Q_OBJECT
public:
    explicit CInstanceServer(IInstanceRequestReceiver* receiver, QObject* parent = nullptr);
    ~CInstanceServer() override;

    bool Listen();
    void SetReceiver(IInstanceRequestReceiver* receiver) { m_receiver = receiver; }

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);
    void Dispatch(const InstanceRequest& request);

    IInstanceRequestReceiver* m_receiver;
    std::unique_ptr<QLocalServer> m_server;
};

// Second instance: sends one request and blocks until the running instance has
// handled it. False (nothing delivered) when no running instance accepts the request
// within `acceptTimeout`, or the request is too large.
bool ForwardToRunningInstance(const InstanceRequest& request,
                              std::chrono::milliseconds acceptTimeout = std::chrono::seconds(5));

// Path of the channel and of the lock (in the user's private runtime folder).
std::string InstanceSocketPath();
std::string InstanceLockPath();
