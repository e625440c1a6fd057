/*
 * Shows notices through the freedesktop notification service on the session D-Bus. Probe asks once
 * whether the service exists and whether it supports actions. Show and Close keep one Shown record
 * per caller id, and Notify is sent asynchronously, with the server's id stored when the answer
 * arrives. While an answer is pending, text changes and close requests are only marked and then
 * replayed by the reply handler, so each id has at most one Notify in flight. Server signals are
 * mapped back to caller ids by that server id.
 */
#include "update/DesktopNotices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
// Reason 1 means expired in the notification specification.
constexpr uint kReasonExpired = 1;

QDBusMessage Call(const char* method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, QString::fromLatin1(method));
}
}  // namespace

CDesktopNotices::CDesktopNotices(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // These signals arrive for every notification on the bus, which is why the handlers filter
    // through NoticeOf.
    bus.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(OnActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, "NotificationClosed", this,
                SLOT(OnNotificationClosed(uint, uint)));
}

CDesktopNotices::~CDesktopNotices() {
    // What the program leaves behind would click into nothing.
    for (const auto& [id, shown] : m_shown) {
        // A server id of 0 means Notify never answered, so there is nothing to close.
        if (shown.serverId == 0) continue;
        QDBusMessage close = Call("CloseNotification");
        close << shown.serverId;
        QDBusConnection::sessionBus().send(close);
    }
}

void CDesktopNotices::Probe() {
    // Probing runs once; any later call does nothing, even after the service proved missing.
    if (m_state != State::Unknown) return;
    if (!QDBusConnection::sessionBus().isConnected()) {
        m_state = State::Missing;
        emit probed(false);
        return;
    }
    m_state = State::Asking;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(Call("GetCapabilities")), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        m_state = reply.isError() ? State::Missing : State::Available;
        m_actions = !reply.isError() && reply.value().contains(QStringLiteral("actions"));
        emit probed(m_state == State::Available);
    });
}

void CDesktopNotices::Show(int id, const std::string& title, const std::string& body) {
    // The first Show of an id creates its record. While a reply is pending, the new text is only
    // marked dirty, and the reply handler sends it.
    Shown& s = m_shown[id];
    s.title = title;
    s.body = body;
    s.dirty = true;
    if (!s.replyPending) Send(id);
}

void CDesktopNotices::Close(int id) {
    auto it = m_shown.find(id);
    if (it == m_shown.end()) return;
    // Closing waits for the Notify answer, because only that answer gives the server id needed to
    // close.
    if (it->second.replyPending) {
        it->second.closeWanted = true;
        return;
    }
    QDBusMessage close = Call("CloseNotification");
    close << it->second.serverId;
    QDBusConnection::sessionBus().send(close);
    m_shown.erase(it);
}

void CDesktopNotices::Send(int id) {
    // A server id of 0 asks for a new notification. A stored id makes the server replace the
    // existing one in place.
    Shown& s = m_shown[id];
    s.dirty = false;
    s.replyPending = true;
    QDBusMessage notify = Call("Notify");
    QStringList actions;
    if (m_actions) actions << QStringLiteral("default") << QStringLiteral("查看");
    QVariantMap hints;
    hints.insert(QStringLiteral("suppress-sound"), true);  // the program plays its own
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("cn.quorvia.Quorvia"));
    // Never expires: a notice stays until the user acts on it, as the popup does.
    notify << QStringLiteral("悦卷阅读器") << s.serverId << QStringLiteral("quorvia")
           << QString::fromStdString(s.title) << QString::fromStdString(s.body) << actions << hints << 0;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        auto it = m_shown.find(id);
        // The record may be gone by the time the answer arrives; the answer is then dropped.
        if (it == m_shown.end()) return;
        Shown& s = it->second;
        s.replyPending = false;
        if (reply.isError()) {
            // The service went away: the notices need another place.
            m_shown.erase(it);
            // Only the change away from Available emits, so a run of failures reports
            // probed(false) once.
            if (m_state == State::Available) {
                m_state = State::Missing;
                emit probed(false);
            }
            return;
        }
        s.serverId = reply.value();
        // A click that came before the answer is handled now.
        if (auto early = m_earlyClicks.find(s.serverId); early != m_earlyClicks.end()) {
            m_earlyClicks.erase(early);
            // OnActionInvoked erases the record and fires onClicked, so neither the close nor the
            // resend below may run.
            OnActionInvoked(s.serverId, QStringLiteral("default"));
            return;
        }
        if (s.closeWanted) {
            Close(id);
        } else if (s.dirty) {
            Send(id);  // the text changed while the service was answering
        }
    });
}

// Returns 0 for no match, so a caller id of 0 can never be found. A server id of 0 never matches.
int CDesktopNotices::NoticeOf(unsigned serverId) const {
    for (const auto& [id, shown] : m_shown)
        if (shown.serverId == serverId && serverId != 0) return id;
    return 0;
}

void CDesktopNotices::OnActionInvoked(uint serverId, const QString& action) {
    if (action != QLatin1String("default")) return;
    const int id = NoticeOf(serverId);
    // An unknown click is kept only while some Notify is pending; otherwise it is ignored.
    if (id == 0) {
        // Our notification whose Notify answer is still on its way, or someone else's.
        for (const auto& [notice, shown] : m_shown) {
            if (shown.replyPending) {
                m_earlyClicks.insert(serverId);
                break;
            }
        }
        return;
    }
    // The record is erased before CloseNotification is sent, so the server's following
    // NotificationClosed finds no id and does not fire onDismissed.
    m_shown.erase(id);
    QDBusMessage close = Call("CloseNotification");
    close << serverId;
    QDBusConnection::sessionBus().send(close);
    if (onClicked) onClicked(id);
}

void CDesktopNotices::OnNotificationClosed(uint serverId, uint reason) {
    const int id = NoticeOf(serverId);
    if (id == 0) return;
    // An expired notification still waits in the desktop's list; the notice stays.
    if (reason == kReasonExpired) return;
    m_shown.erase(id);
    if (onDismissed) onDismissed(id);
}
