#include "platform/InstanceChannel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include "util/AppPath.h"

namespace {

constexpr char kAccepted = 2;  // the running instance has the whole request
constexpr char kHandled = 1;   // ... and its receiver has returned

// Only the same user may talk to the running instance.
bool PeerIsSameUser(QLocalSocket* socket) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

}  // namespace

std::string InstanceSocketPath() {
    const std::string dir = UserRuntimeDir();
    return dir.empty() ? std::string() : dir + "instance.sock";
}

std::string InstanceLockPath() {
    const std::string dir = UserRuntimeDir();
    return dir.empty() ? std::string() : dir + "instance.lock";
}

CInstanceLock::~CInstanceLock() {
    if (m_fd >= 0) ::close(m_fd);
}

bool CInstanceLock::TryAcquire() {
    if (m_fd >= 0) return true;
    const std::string path = InstanceLockPath();
    if (path.empty()) return true;  // no private folder: run alone rather than not at all
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

CInstanceServer::CInstanceServer(IInstanceRequestReceiver* receiver, QObject* parent)
    : QObject(parent), m_receiver(receiver), m_server(std::make_unique<QLocalServer>()) {
    connect(m_server.get(), &QLocalServer::newConnection, this, &CInstanceServer::OnNewConnection);
}

CInstanceServer::~CInstanceServer() = default;

bool CInstanceServer::Listen() {
    const std::string path = InstanceSocketPath();
    if (path.empty()) return false;
    // We hold the instance lock, so a socket file left here belongs to a dead instance.
    QLocalServer::removeServer(QString::fromStdString(path));
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    return m_server->listen(QString::fromStdString(path));
}

void CInstanceServer::OnNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(socket)) {
            socket->abort();
            continue;
        }
        // A sender that never completes its request must not hold a connection forever.
        QPointer<QLocalSocket> guard(socket);
        QTimer::singleShot(5000, socket, [guard] {
            if (guard && !guard->property("qv_done").toBool()) guard->abort();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        if (socket->bytesAvailable() > 0) OnReadyRead(socket);
    }
}

void CInstanceServer::OnReadyRead(QLocalSocket* socket) {
    if (socket->property("qv_done").toBool()) return;
    const qint64 largest = static_cast<qint64>(kInstanceHeaderSize + kMaxInstancePayload);
    const QByteArray received = socket->peek(std::min(socket->bytesAvailable(), largest));
    InstanceRequest request;
    std::size_t used = 0;
    switch (
        ReadInstanceRequest(received.constData(), static_cast<std::size_t>(received.size()), request, used)) {
        case InstanceReadStatus::kNeedMore:
            return;
        case InstanceReadStatus::kRefused:
            socket->abort();
            return;
        case InstanceReadStatus::kComplete:
            break;
    }
    socket->read(static_cast<qint64>(used));
    socket->setProperty("qv_done", true);

    QPointer<QLocalSocket> guard(socket);
    socket->write(&kAccepted, 1);
    socket->flush();
    // The receiver may run a modal dialog; the sender waits for the whole of it.
    Dispatch(request);
    if (guard && guard->state() == QLocalSocket::ConnectedState) {
        guard->write(&kHandled, 1);
        guard->flush();
        guard->disconnectFromServer();
    }
}

void CInstanceServer::Dispatch(const InstanceRequest& request) {
    if (!m_receiver) return;
    if (request.kind == InstanceRequest::Kind::CopyData)
        m_receiver->OnCopyData(request.value, request.data);
    else
        m_receiver->OnInstanceCommand(static_cast<int>(request.value));
}

bool ForwardToRunningInstance(const InstanceRequest& request, std::chrono::milliseconds acceptTimeout) {
    if (request.data.size() > kMaxInstancePayload) return false;
    const std::string path = InstanceSocketPath();
    if (path.empty()) return false;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    const int timeoutMs = static_cast<int>(acceptTimeout.count());
    if (!socket.waitForConnected(timeoutMs)) return false;
    const std::string message = EncodeInstanceRequest(request);
    socket.write(message.data(), static_cast<qint64>(message.size()));
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // First the running instance confirms that it took the request ...
    if (!socket.waitForReadyRead(timeoutMs)) return false;
    QByteArray reply = socket.read(1);
    if (reply.isEmpty() || reply[0] != kAccepted) return false;
    // ... then it answers when its handling is over, however long a dialog stays open.
    while (socket.bytesAvailable() == 0) {
        if (!socket.waitForReadyRead(-1)) break;
    }
    reply = socket.read(1);
    return !reply.isEmpty() && reply[0] == kHandled;
}
