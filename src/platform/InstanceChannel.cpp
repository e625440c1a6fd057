#include "platform/InstanceChannel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include "platform/linux/RuntimeFolders.h"
#include "util/AppPath.h"

namespace {

constexpr char kAccepted = 2;  // the running instance has the whole request
constexpr char kHandled = 1;   // ... and its receiver has returned
constexpr const char* kSocketName = "instance.sock";

// Only the same user may talk to the running instance.
bool PeerIsSameUser(QLocalSocket* socket) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

}  // namespace

std::string InstanceFolder() {
    // A socket's whole path must fit its address.
    const auto fits = [](const std::string& dir) {
        return !dir.empty() && dir.size() + std::strlen(kSocketName) < sizeof(sockaddr_un{}.sun_path);
    };
    if (std::string dir = qv::platform::xdg::UserRuntimeDir(); fits(dir)) return dir;
    // The shared fallback belongs to someone else (or is too deep): a private folder beside
    // the library the single instance protects.
    if (std::string dir = qv::platform::xdg::MakePrivateFolder(CIOUti::GetAppPath() + ".instance"); fits(dir))
        return dir;
    return {};
}

std::string InstanceSocketPath() {
    const std::string dir = InstanceFolder();
    return dir.empty() ? std::string() : dir + kSocketName;
}

std::string InstanceLockPath() {
    const std::string dir = InstanceFolder();
    return dir.empty() ? std::string() : dir + "instance.lock";
}

CInstanceLock::State CInstanceLock::Acquire() { return m_lock.Acquire(InstanceLockPath()); }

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
    if (!m_receiver) {
        // Ending: the sender tries again until this process is gone, then runs in its place.
        socket->abort();
        return;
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

ForwardResult ForwardToRunningInstance(const InstanceRequest& request, CInstanceLock& lock,
                                       std::chrono::milliseconds poll) {
    if (request.data.size() > kMaxInstancePayload) return ForwardResult::kFailed;
    const std::string path = InstanceSocketPath();
    if (path.empty()) return ForwardResult::kFailed;
    const std::string message = EncodeInstanceRequest(request);
    const int pollMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(1, poll.count()));
    // Set once the running instance is gone (the lock is then ours) or cannot be asked.
    std::optional<ForwardResult> ended;
    const auto firstEnded = [&] {
        switch (lock.Acquire()) {
            case CInstanceLock::State::kOurs:
                ended = ForwardResult::kFirstGone;
                break;
            case CInstanceLock::State::kUnavailable:
            case CInstanceLock::State::kBlocked:
                ended = ForwardResult::kFailed;
                break;
            case CInstanceLock::State::kTaken:
                break;
        }
        return ended.has_value();
    };
    for (;;) {
        if (firstEnded()) return *ended;
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(path));
        if (!socket.waitForConnected(pollMs)) {
            // Not listening yet (still starting) or any more (ending).
            std::this_thread::sleep_for(poll);
            continue;
        }
        socket.write(message.data(), static_cast<qint64>(message.size()));
        // The next byte of the answer; none when the connection ended or the instance did.
        const auto nextByte = [&]() -> std::optional<char> {
            for (;;) {
                if (socket.bytesAvailable() > 0) {
                    char c = 0;
                    socket.getChar(&c);
                    return c;
                }
                if (socket.waitForReadyRead(pollMs)) continue;
                if (socket.state() != QLocalSocket::ConnectedState || firstEnded()) return std::nullopt;
            }
        };
        // First the running instance confirms that it took the request (a busy one takes it
        // later) ...
        const std::optional<char> accepted = nextByte();
        if (ended) return *ended;
        if (accepted != kAccepted) {
            // Not taken: it is ending, or not ready for requests.
            std::this_thread::sleep_for(poll);
            continue;
        }
        // ... then it answers when its handling is over, however long a dialog stays open.
        const std::optional<char> handled = nextByte();
        if (ended) return *ended;
        if (handled == kHandled) return ForwardResult::kDelivered;
        // Taken, but the instance went away while handling it: once it is gone, the request
        // is handled here.
        while (!firstEnded()) std::this_thread::sleep_for(poll);
        return *ended;
    }
}
