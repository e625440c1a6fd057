/*
 * Keeps a stack of notices and shows the newest, either in a small painted popup at the
 * bottom-right corner or, on Wayland with a responding notification service, as desktop
 * notifications. CNotifyWnd holds the notices and all the logic. CNotifyPopup is a thin widget
 * that forwards painting and mouse presses back to it; it is created when the first notice needs
 * it and deleted via deleteLater when the stack empties. Each notice records the owner that
 * receives its click message, and LivePopups lets a destroyed owner clear itself from every popup.
 */
#include "update/NotifyWnd.h"

#include <algorithm>
#include <atomic>

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "ui/WindowSystem.h"
#include "update/DesktopNotices.h"
#include "update/NotifyArt.h"
#include "util/TextCodec.h"

namespace {

constexpr int kWidth = 211;
constexpr int kHeight = 130;
// Bodies up to 120 bytes are drawn whole. Longer ones keep at most 116 bytes, so with the three
// dots they stay at most 119 bytes.
constexpr std::size_t kBodyLimit = 120;
constexpr std::size_t kBodyKeep = 116;

std::atomic<int> g_noticeCounter{0};

// Every popup object alive (UI thread only), so that a going owner reaches all of them.
std::vector<CNotifyWnd*>& LivePopups() {
    static std::vector<CNotifyWnd*> popups;
    return popups;
}

// A Windows-style rectangle (right and bottom exclusive) as a QRect.
QRect WinRect(int left, int top, int right, int bottom) {
    // QRect's right and bottom are inclusive, so one is taken off each. WinRect(0, 0, 211, 130)
    // covers x 0..210 and y 0..129, which is 211 × 130.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QString ToQ(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

}  // namespace

int NextNoticeId() {
    // The first call finds 1, which is below 1000, moves the counter to 1000 and returns 1001.
    // Later calls just increment.
    int id = ++g_noticeCounter;
    if (id < 1000) {
        g_noticeCounter = 1000;
        id = ++g_noticeCounter;
    }
    return id;
}

// The window itself: it only forwards painting and the mouse to its CNotifyWnd.
// Without a host it is a window of its own; with one, a child drawn on top of it.
class CNotifyPopup : public QWidget {
public:
    // Without a host it is a frameless, always-on-top tool window that takes no focus, so a notice
    // does not take the keyboard from the active window. With a host it is a plain child widget.
    CNotifyPopup(CNotifyWnd& owner, QWidget* host)
        : QWidget(host, host ? Qt::WindowFlags()
                             : Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                   Qt::WindowDoesNotAcceptFocus),
          m_owner(owner) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        // Mouse tracking delivers moves with no button held, so the cursor can change over the
        // body and the next button.
        setMouseTracking(true);
        setFixedSize(kWidth, kHeight);
        setWindowTitle(QString());
        setObjectName("CNotifyWnd");
    }

protected:
    void paintEvent(QPaintEvent*) override { m_owner.Paint(this); }

    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        const QPoint pt = e->position().toPoint();
        const auto hit = CNotifyWnd::HitTest(pt.x(), pt.y(), width(), height());
        if (hit == CNotifyWnd::Hit::Drag) {
            // A window of its own on Wayland is moved by the desktop.
            if (isWindow() && windowHandle() && IsWaylandSession() && windowHandle()->startSystemMove())
                return;
            // Reached when the widget is not a Wayland top-level window or the system move was
            // refused: the widget then moves itself in mouseMoveEvent.
            m_dragOffset = pt;
            m_dragging = true;
            return;
        }
        // May delete this window: nothing may touch members afterwards.
        m_owner.OnLeftButtonDown(pt.x(), pt.y());
    }

    void mouseMoveEvent(QMouseEvent* e) override {
        if (m_dragging && (e->buttons() & Qt::LeftButton)) {
            // Keeps the pressed point under the cursor: the point in parent coordinates minus
            // where the press landed inside the widget.
            move(mapToParent(e->position().toPoint()) - m_dragOffset);
            return;
        }
        const QPoint pt = e->position().toPoint();
        const auto hit = CNotifyWnd::HitTest(pt.x(), pt.y(), width(), height());
        if (hit == CNotifyWnd::Hit::Body || hit == CNotifyWnd::Hit::Next)
            setCursor(NotifyHandCursor());
        else
            setCursor(Qt::ArrowCursor);
    }

    void mouseReleaseEvent(QMouseEvent*) override { m_dragging = false; }

private:
    CNotifyWnd& m_owner;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

INoticeOwner::~INoticeOwner() {
    // Every popup still alive drops its pointers to this owner. A later click on such a notice
    // finds no owner, and the body click and ClickNotice then do nothing.
    for (CNotifyWnd* popup : LivePopups()) popup->ForgetOwner(this);
}

CNotifyWnd::CNotifyWnd() { LivePopups().push_back(this); }

CNotifyWnd::~CNotifyWnd() {
    auto& popups = LivePopups();
    // Unregistered before the window closes, so an owner destroyed later no longer reaches this
    // object.
    popups.erase(std::remove(popups.begin(), popups.end(), this), popups.end());
    CloseWindow();
}

void CNotifyWnd::ForgetOwner(const INoticeOwner* owner) {
    for (auto& n : m_notices)
        if (n->owner == owner) n->owner = nullptr;
}

INoticeOwner* CNotifyWnd::GetOwner() const { return m_notices.empty() ? nullptr : m_notices.back()->owner; }

void CNotifyWnd::LoadBackground(int bitmapId) {
    m_background = NotifyBitmap(bitmapId);
    // Only the background is chosen by the caller; the icon and the next button are always the
    // fixed pictures.
    m_icon = NotifyBitmap(kBitmapNoticeIcon);
    m_next = NotifyBitmap(kBitmapNoticeNext);
}

int CNotifyWnd::ShowNotice(INoticeOwner* owner, unsigned clickMessage, const char* title, const char* body,
                           const char* tag) {
    m_currentMessage = clickMessage;
    auto item = std::make_unique<NoticeItem>();
    // Null text arguments become empty strings. The new notice is appended at the back, which is
    // the one on display.
    item->title = title ? title : "";
    item->body = body ? body : "";
    item->tag = tag ? tag : "";
    item->clickMessage = clickMessage;
    item->id = NextNoticeId();
    item->owner = owner;
    const int id = item->id;
    m_notices.push_back(std::move(item));
    PlayNotifySound();
    Display();
    return id;
}

bool CNotifyWnd::ShowsOnDesktop() const {
    return m_desktop && m_desktop->GetState() == CDesktopNotices::State::Available;
}

void CNotifyWnd::Display() {
    if (IsWaylandSession()) {
        if (!m_desktop) {
            m_desktop = std::make_unique<CDesktopNotices>();
            // The callbacks capture this. m_desktop is owned here and goes with this object.
            m_desktop->onClicked = [this](int id) { ClickNotice(id); };
            m_desktop->onDismissed = [this](int id) { RemoveNotice(id); };
            // Display runs again when the probe answers, so notices raised while it was asking are
            // then shown on the desktop or in the popup. The connection's context is m_desktop, so
            // the connection ends with it.
            QObject::connect(m_desktop.get(), &CDesktopNotices::probed, m_desktop.get(),
                             [this] { Display(); });
            m_desktop->Probe();
        }
        if (m_desktop->GetState() == CDesktopNotices::State::Asking) return;  // shown once it answers
        if (ShowsOnDesktop()) {
            for (const auto& n : m_notices) {
                // Every pending notice not yet shown goes out, not only the newest: each desktop
                // notification stands on its own.
                if (!m_desktop->IsShown(n->id)) m_desktop->Show(n->id, n->title, CutBody(n->body));
            }
            return;
        }
    }
    // Reached off Wayland, or on Wayland when the service is not available: the popup is used.
    if (m_notices.empty()) return;
    if (!m_window) CreateNotifyWindow();
    m_window->repaint();
}

void CNotifyWnd::CreateNotifyWindow() {
    // Wayland places windows itself: there the popup is drawn inside the main window.
    QWidget* host = IsWaylandSession() ? m_host.data() : nullptr;
    m_window = new CNotifyPopup(*this, host);
    if (host) {
        // Placed at the bottom-right of the host's client area and raised above its other
        // children.
        m_window->move(host->width() - kWidth, host->height() - kHeight);
        m_window->raise();
    } else {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a primary screen a 1024 × 768 area is assumed.
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        m_window->move(area.x() + area.width() - kWidth, area.y() + area.height() - kHeight);
    }
    m_window->show();
}

int CNotifyWnd::UpdateNotice(int id, unsigned clickMessage, const std::string& body) {
    for (auto& n : m_notices) {
        if (n->id != id) continue;
        n->body = body;
        n->clickMessage = clickMessage;
        // Repaints only the body rectangle from the last Paint, which is empty until the first
        // paint.
        if (m_window) m_window->update(m_bodyRect);
        if (ShowsOnDesktop()) m_desktop->Show(id, n->title, CutBody(body));
        return 1;
    }
    return 0;
}

const NoticeItem* CNotifyWnd::FindNotice(int id) const {
    for (const auto& n : m_notices)
        if (n->id == id) return n.get();
    return nullptr;
}

QWidget* CNotifyWnd::GetWindow() const { return m_window; }

std::string CNotifyWnd::GetCountLine() const {
    return "您有（" + std::to_string(m_notices.size()) + "）个未读消息";
}

// A 130-byte body keeps up to 116 bytes, fewer if byte 116 falls inside a UTF-8 character, and
// then gets "..." appended.
std::string CNotifyWnd::CutBody(const std::string& body) {
    if (body.size() <= kBodyLimit) return body;
    return TruncateUtf8(body, kBodyKeep) + "...";
}

CNotifyWnd::Hit CNotifyWnd::HitTest(int x, int y, int w, int h) {
    // Areas are tested in order Close, Next, Body, Drag, measured from the right and bottom. In
    // 211 × 130, Close is x 188..203, y 5..20; Next is x 173..196, y 97..119; Body is x 21..201, y
    // 25..80; Drag is x 0..188, y 0..19, minus Close.
    const int fromRight = w - x;
    const int fromBottom = h - y;
    if (fromRight >= 8 && fromRight <= 23 && y >= 5 && y <= 20) return Hit::Close;
    if (fromRight >= 15 && fromRight <= 38 && fromBottom >= 11 && fromBottom <= 33) return Hit::Next;
    if (fromRight >= 10 && fromRight <= 190 && fromBottom >= 50 && fromBottom <= 105) return Hit::Body;
    if (x >= 0 && fromRight >= 23 && y >= 0 && y < 20) return Hit::Drag;
    return Hit::None;
}

void CNotifyWnd::Paint(QWidget* window) {
    const QRect r = window->rect();
    const int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    std::string countLine;
    if (!m_notices.empty()) {
        const NoticeItem& last = *m_notices.back();
        // The newest notice's text and click message are copied into the members on each paint, so
        // GetCurrentMessageId follows the notice on display.
        m_titleText = last.title;
        m_bodyText = last.body;
        m_currentMessage = last.clickMessage;
        countLine = GetCountLine();
    }
    QPainter p(window);
    if (!m_background.isNull())
        p.drawPixmap(r, m_background);
    else
        p.fillRect(r, QColor("#DFF5FB"));
    QFont font("Arial");
    font.setPointSize(9);
    p.setFont(font);
    p.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics fm(font);

    const QRect titleRect = WinRect(left + 38, top + 3, right - 3, bottom - 3);
    p.setPen(QColor(210, 252, 255));
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               fm.elidedText(ToQ(m_titleText), Qt::ElideRight, titleRect.width()));

    // The bottom is the fixed y 105, not relative to the window height. The rectangle is kept for
    // UpdateNotice's partial repaint.
    m_bodyRect = WinRect(left + 23, top + 43, right - 13, 105);
    p.setPen(QColor(47, 164, 215));
    p.drawText(m_bodyRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ToQ(CutBody(m_bodyText)));

    if (!m_icon.isNull()) p.drawPixmap(left + 13, bottom - 24, m_icon);
    const QRect countRect = WinRect(left + 33, bottom - 26, right - 13, bottom - 11);
    p.setPen(QColor(69, 74, 75));
    p.drawText(countRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fm.elidedText(ToQ(countLine), Qt::ElideRight, countRect.width()));

    // The next button is drawn only when there is a notice beneath the one on display.
    if (m_notices.size() > 1 && !m_next.isNull()) p.drawPixmap(left + 173, bottom - 36, m_next);
}

void CNotifyWnd::OnLeftButtonDown(int x, int y) {
    if (!m_window) return;
    switch (HitTest(x, y, m_window->width(), m_window->height())) {
        case Hit::Close:
            // Close drops every notice without sending any click message.
            m_notices.clear();
            CloseWindow();
            break;
        case Hit::Next:
            // Next discards the notice on display so the one below shows. With a single notice it
            // does nothing, so the last notice can only be closed or clicked.
            if (m_notices.size() > 1) RemoveNotice(m_notices.back()->id);
            break;
        case Hit::Body:
            // Only a notice with an owner reacts to a body click.
            if (!m_notices.empty() && m_notices.back()->owner) ClickNotice(m_notices.back()->id);
            break;
        default:
            break;
    }
}

void CNotifyWnd::ClickNotice(int id) {
    const NoticeItem* found = FindNotice(id);
    if (!found || !found->owner) return;
    // The owner may raise or rewrite notices while it handles the click, so the clicked
    // notice is remembered by id, not by its place on the stack.
    const NoticeItem clicked = *found;
    // The tag pointer passed as wParam points into the local copy. It stays valid for the whole
    // call even if the owner removes or rewrites the notice meanwhile.
    clicked.owner->SendMsg(clicked.clickMessage, reinterpret_cast<std::uintptr_t>(clicked.tag.c_str()), 0);
    // If the owner already removed this notice, nothing is erased, but the window is still
    // repainted or closed.
    RemoveNotice(clicked.id);
}

void CNotifyWnd::RemoveNotice(int id) {
    for (auto it = m_notices.begin(); it != m_notices.end(); ++it) {
        if ((*it)->id != id) continue;
        m_notices.erase(it);
        break;
    }
    // An id that is not found leaves the stack as it is but still repaints or closes the window.
    if (m_notices.empty())
        CloseWindow();
    else if (m_window)
        m_window->repaint();
}

void CNotifyWnd::CloseWindow() {
    if (!m_window) return;
    CNotifyPopup* window = m_window;
    // m_window is cleared before hiding, so a call that re-enters during hide sees no window.
    m_window = nullptr;
    window->hide();
    // Deleted later: the close can come from inside the window's own mouse handler.
    window->deleteLater();
}

void CNotifyWnd::PlayNotifySound() { m_sound.Play(NotifySoundPath()); }

CNotifyWnd& TheNotifyWnd() {
    static CNotifyWnd* instance = nullptr;
    // Created on first use. The post routine deletes it when the application object is destroyed.
    if (!instance) {
        instance = new CNotifyWnd();
        // Freed while the application still exists: its pixmaps and sound need it.
        qAddPostRoutine([] {
            delete instance;
            instance = nullptr;
        });
    }
    return *instance;
}
