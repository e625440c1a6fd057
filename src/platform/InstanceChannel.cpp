#include "platform/InstanceChannel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include "util/AppPath.h"

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'I', 'R'};
constexpr std::size_t kHeaderSize = 16;
constexpr char kAccepted = 2;  // the running instance has the whole request
constexpr char kHandled = 1;   // ... and its receiver has returned

void PutU32(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

quint32 GetU32(const QByteArray& in, int at) {
    quint32 v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<quint32>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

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
    if (socket->bytesAvailable() < static_cast<qint64>(kHeaderSize)) return;
    const QByteArray header = socket->peek(kHeaderSize);
    if (std::memcmp(header.constData(), kMagic, 4) != 0) {
        socket->abort();
        return;
    }
    const quint32 kind = GetU32(header, 4);
    const quint32 value = GetU32(header, 8);
    const quint32 length = GetU32(header, 12);
    if (length > kMaxInstancePayload || (kind != 1 && kind != 2)) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < static_cast<qint64>(kHeaderSize + length)) return;
    socket->read(kHeaderSize);
    const QByteArray payload = socket->read(length);
    socket->setProperty("qv_done", true);

    InstanceRequest request;
    request.kind = kind == 1 ? InstanceRequest::Kind::CopyData : InstanceRequest::Kind::Command;
    request.value = value;
    request.data.assign(payload.constData(), static_cast<std::size_t>(payload.size()));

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
    QByteArray message(kMagic, 4);
    PutU32(message, static_cast<quint32>(request.kind));
    PutU32(message, static_cast<quint32>(request.value));
    PutU32(message, static_cast<quint32>(request.data.size()));
    message.append(request.data.data(), static_cast<qsizetype>(request.data.size()));
    socket.write(message);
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
