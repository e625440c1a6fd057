#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <QObject>

#include "platform/FileLock.h"
#include "platform/InstanceProtocol.h"
#include "platform/InstanceRequests.h"

class QLocalServer;
class QLocalSocket;

// Marks the first instance: an exclusive lock on a file in the instance folder, held
// until the process ends (the system drops it even after a crash).
class CInstanceLock {
public:
    // kOurs: this process is the first instance; kTaken: another process is;
    // kUnavailable: there is no private folder to decide it in.
    using State = CFileLock::State;

    // Tries to take the lock; once ours it stays ours.
    State Acquire();
    // True when this process is now the first instance.
    bool TryAcquire() { return Acquire() == State::kOurs; }

private:
    CFileLock m_lock;
};

// The running instance's end of the channel: a local socket in the instance folder that
// only the same user can reach. Requests go to the receiver on the UI thread; the sender
// is answered once the receiver has returned. Without a receiver (the program is ending)
// requests are not taken, so their senders wait for what comes next.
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

enum class ForwardResult {
    kDelivered,  // the running instance has handled the request
    kFirstGone,  // it ended first: `lock` is now this process's, which runs as the first instance
    kFailed,     // the request is too large, or there is no instance folder
};

// Second instance: sends one request and blocks until the running instance has handled
// it. A running instance that is busy (or still starting) takes it later, so the sender
// keeps trying as long as the instance holding `lock` lives, looking every `poll`.
ForwardResult ForwardToRunningInstance(const InstanceRequest& request, CInstanceLock& lock,
                                       std::chrono::milliseconds poll = std::chrono::milliseconds(200));

// The instance folder: the user's private runtime folder, or, when that cannot be had,
// a private folder ".instance" in the program folder; each only when the channel's path
// fits a local socket's address. Empty when there is none: the program must not start,
// since it could not tell whether it runs alone.
std::string InstanceFolder();
// Path of the channel and of the lock in it (empty without an instance folder).
std::string InstanceSocketPath();
std::string InstanceLockPath();
