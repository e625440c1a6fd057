#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include <QObject>

// The desktop's own notification service (org.freedesktop.Notifications on the session
// bus), for window systems where the popup cannot place itself in the screen corner
// (Wayland). Each pending notice is one notification with the notice's title and body;
// the user's click on it (its "default" action, where the service supports actions) and
// its dismissal come back through the callbacks, by notice id. Nothing here waits for
// the bus: every call is asynchronous. UI thread only.
class CDesktopNotices : public QObject {
    Q_OBJECT
public:
    enum class State { Unknown, Asking, Available, Missing };

    explicit CDesktopNotices(QObject* parent = nullptr);
    ~CDesktopNotices() override;

    // Asks the service for its capabilities once (starting it when the bus can);
    // `probed` tells whether it answered. A service that stops answering later is
    // reported the same way, as missing.
    void Probe();
    State GetState() const { return m_state; }
    bool SupportsActions() const { return m_actions; }

    // Shows the notification of notice `id`, or replaces its text when it is shown.
    void Show(int id, const std::string& title, const std::string& body);
    bool IsShown(int id) const { return m_shown.count(id) != 0; }
    // Takes the notification of notice `id` off the screen.
    void Close(int id);

    std::function<void(int id)> onClicked;
    std::function<void(int id)> onDismissed;

signals:
    void probed(bool available);

private slots:
    void OnActionInvoked(uint serverId, const QString& action);
    void OnNotificationClosed(uint serverId, uint reason);

private:
    struct Shown {
        unsigned serverId = 0;  // 0 while the first Notify has not been answered
        bool replyPending = false;
        bool closeWanted = false;
        std::string title, body;  // the text to show once the answer is in
        bool dirty = false;
    };
    void Send(int id);
    int NoticeOf(unsigned serverId) const;

    State m_state = State::Unknown;
    bool m_actions = false;
    std::map<int, Shown> m_shown;      // by notice id
    std::set<unsigned> m_earlyClicks;  // server ids clicked before their Notify was answered
};
