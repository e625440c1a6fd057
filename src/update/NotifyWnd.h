#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "ui/SoundPlayer.h"

class CNotifyPopup;
class CDesktopNotices;

// The window that raised a notice: it receives the notice's click message synchronously,
// wParam pointing to the tag text (valid during the call only), lParam 0. Each notice
// keeps its own owner, so a notice raised without one leaves the others' owners alone.
// An owner that goes is forgotten by every popup, so a later click on its notice calls
// nobody.
class INoticeOwner {
public:
    virtual ~INoticeOwner();
    virtual void SendMsg(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

struct NoticeItem {
    std::string title;
    std::string body;
    std::string tag;
    unsigned clickMessage = 0;
    int id = 0;
    INoticeOwner* owner = nullptr;  // receives the click; none for a notice that only informs
};

// The notification popup in the screen corner: a stack of notices, the newest on display.
// The object lives for the whole run; its window exists only while notices are pending.
// UI thread only (the id counter alone is atomic).
class CNotifyWnd {
public:
    CNotifyWnd();
    ~CNotifyWnd();
    CNotifyWnd(const CNotifyWnd&) = delete;
    CNotifyWnd& operator=(const CNotifyWnd&) = delete;

    void LoadBackground(int bitmapId);
    int ShowNotice(INoticeOwner* owner, unsigned clickMessage, const char* title, const char* body,
                   const char* tag);
    // 1 updated, 0 no such notice.
    int UpdateNotice(int id, unsigned clickMessage, const std::string& body);
    const NoticeItem* FindNotice(int id) const;
    // On Wayland a window cannot put itself in the screen corner: there the notices go to
    // the desktop's notification service, and where none answers the popup is drawn
    // inside `host` (the main window), at its bottom-right corner.
    void SetHostWindow(QWidget* host) { m_host = host; }
    // Clears `owner` from every notice (the owner is going away).
    void ForgetOwner(const INoticeOwner* owner);
    // The owner of the notice on display; none without notices.
    INoticeOwner* GetOwner() const;

    // The window while it exists (tests and the owner's layout checks).
    QWidget* GetWindow() const;
    int GetNoticeCount() const { return static_cast<int>(m_notices.size()); }
    unsigned GetCurrentMessageId() const { return m_currentMessage; }
    QRect GetBodyRect() const { return m_bodyRect; }
    // What the count line reads: "您有（n）个未读消息".
    std::string GetCountLine() const;

    // The body as drawn: longer than 120 bytes becomes its first 116 bytes (never cut
    // inside a character) followed by "...".
    static std::string CutBody(const std::string& body);

    // Hit areas in client coordinates of a w × h window (both bounds included).
    enum class Hit { None, Close, Next, Body, Drag };
    static Hit HitTest(int x, int y, int w, int h);

private:
    friend class CNotifyPopup;
    void Paint(QWidget* window);
    void OnLeftButtonDown(int x, int y);
    // Shows the pending notices: the popup, or the desktop's notifications.
    void Display();
    bool ShowsOnDesktop() const;
    void CreateNotifyWindow();
    // The user clicked notice `id`: its owner gets the click message, the notice goes.
    void ClickNotice(int id);
    void RemoveNotice(int id);
    void CloseWindow();
    void PlayNotifySound();

    QPixmap m_background;
    QPixmap m_icon;
    QPixmap m_next;
    unsigned m_currentMessage = 0;
    std::vector<std::unique_ptr<NoticeItem>> m_notices;
    QRect m_bodyRect;
    std::string m_bodyText;
    std::string m_titleText;
    // Owned, deleted when the last notice goes; drawn inside the main window it goes with it.
    QPointer<CNotifyPopup> m_window;
    QPointer<QWidget> m_host;
    std::unique_ptr<CDesktopNotices> m_desktop;  // on Wayland, made with the first notice
    CSoundPlayer m_sound;
};

// The one popup of the program.
CNotifyWnd& TheNotifyWnd();

// Next notice id: 1001, 1002, ... (atomic).
int NextNoticeId();
