/*
 * Gives frameless top-level dialogs a caption drawn by hand. It provides three skinned buttons
 * placed from the right edge, maximise and restore done by hand (or by the desktop under Wayland),
 * dragging by the top band, and a CanClose check. The buttons are made on first use and send their
 * ids through SendCommand into OnCommand, which handles close, maximise and minimise.
 * m_windowState records the last action as 1 for minimised, 2 for normal and 3 for maximised, next
 * to the m_maximized flag.
 */
#include "ui/CaptionDlg.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include "ui/DialogTemplate.h"
#include "ui/KXButtonImage.h"
#include "ui/KXSkins.h"
#include "ui/WindowSystem.h"
#include "util/ResultCodes.h"

namespace {
// Falls back to 1024 × 768 at the origin when there is no primary screen.
QRect AvailableScreenArea() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}
}  // namespace

CCaptionDlg::CCaptionDlg(int templateId, QWidget* parent) : CKXDialog(templateId, parent) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Read once here; a later change of screen reaches the dialog only through SetMaximizedSize.
    m_maximizedSize = AvailableScreenArea().size();
}

CCaptionDlg::~CCaptionDlg() = default;

bool CCaptionDlg::OnInitDialog() {
    CKXDialog::OnInitDialog();
    setWindowTitle(QStringLiteral("悦卷阅读器"));
    ShowCloseButton(true);
    if (m_mainStyle) {
        // A window of its own on the task bar, with minimise support.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowSystemMenuHint);
        ShowMaxButton(true);
        ShowMinButton(true);
    }
    LoadDefaultSkin();
    return true;
}

// QPointer turns null if the button is destroyed, and the button is then made again; otherwise the
// existing button is reused.
CKXButtonImage* CCaptionDlg::EnsureButton(QPointer<CKXButtonImage>& button, int id, const char* skin) {
    if (!button) {
        button = new CKXButtonImage(this);
        SetControlId(button, id);
        button->resize(17, 17);
        button->setToolTip(QString());
        TheSkins().AddBtnImage(button, skin);
        button->ApplySkin(TheSkins());
        connect(button, &QAbstractButton::clicked, this, [this, id] { SendCommand(id); });
    }
    return button;
}

void CCaptionDlg::ShowCloseButton(bool show) {
    EnsureButton(m_close, kCloseId, "Sys_Close")->setVisible(show);
    LayoutCaptionButtons();
}

void CCaptionDlg::ShowMaxButton(bool show) {
    EnsureButton(m_max, kMaxId, "Sys_Max")->setVisible(show);
    LayoutCaptionButtons();
}

void CCaptionDlg::ShowMinButton(bool show) {
    EnsureButton(m_min, kMinId, "Sys_Min")->setVisible(show);
    LayoutCaptionButtons();
}

// Buttons are 17 pixels square with 2-pixel gaps, counted from the right edge. In an 800-pixel
// window the close button sits at 781, maximise at 764 and minimise at 747.
void CCaptionDlg::LayoutCaptionButtons() {
    const int w = width();
    if (m_close) m_close->move(w - 19, 6);
    // A hidden maximise button leaves its place to the minimise button.
    const bool maxShown = m_max && !m_max->isHidden();
    if (maxShown) {
        m_max->move(w - 36, 6);
        if (m_min) m_min->move(w - 53, 6);
    } else if (m_min) {
        m_min->move(w - 36, 6);
    }
}

void CCaptionDlg::ToggleMaximize() {
    if (!m_maximizeAllowed) return;
    if (IsWaylandSession()) {
        // A Wayland window cannot place itself: the desktop maximises it, to the area its
        // panels leave free, and puts it back.
        setWindowState(m_maximized ? windowState() & ~Qt::WindowMaximized
                                   : windowState() | Qt::WindowMaximized);
        m_windowState = m_maximized ? 2 : 3;
        m_maximized = !m_maximized;
        update();
        return;
    }
    if (!m_maximized) {
        m_savedWindowRect = frameGeometry();
        m_savedClientRect = rect();
        // The top-left corner of the area panels leave free: (0, 0) on a plain desktop.
        move(AvailableScreenArea().topLeft());
        resize(m_maximizedSize);
        m_windowState = 3;
    } else {
        // resize takes the inner size, so the frame decoration is subtracted from the saved frame
        // size. A saved 800 × 600 frame with no decoration restores to 800 × 600.
        resize(m_savedWindowRect.size() - (frameGeometry().size() - size()));
        move(m_savedWindowRect.topLeft());
        m_windowState = 2;
    }
    m_maximized = !m_maximized;
    update();
}

bool CCaptionDlg::CanClose() { return true; }

bool CCaptionDlg::OnCommand(int id) {
    switch (id) {
        case kCloseId:
            // Hiding skips CanClose, and the dialog stays alive.
            if (m_hideOnClose)
                hide();
            else if (CanClose())
                EndDialog(qv::DialogResult::Cancel);
            return true;
        case kMaxId:
            ToggleMaximize();
            return true;
        case kMinId:
            showMinimized();
            m_windowState = 1;
            return true;
        default:
            return CKXDialog::OnCommand(id);
    }
}

void CCaptionDlg::OnOK() {
    if (CanClose()) CKXDialog::OnOK();
}

void CCaptionDlg::OnCancel() {
    if (CanClose()) CKXDialog::OnCancel();
}

void CCaptionDlg::OnSize(int width, int height) {
    CKXDialog::OnSize(width, height);
    // A zero size, as when minimised, skips the relayout.
    if (width != 0 || height != 0) LayoutCaptionButtons();
}

void CCaptionDlg::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && e->position().y() < m_captionBand && !m_maximized) {
        // Prefer the desktop's own move; fall back to moving by hand.
        if (windowHandle() && windowHandle()->startSystemMove()) return;
        m_moving = true;
        // The grab offset keeps the pointer on the same spot of the window. A press at (500, 320)
        // with the frame at (400, 300) gives (100, 20), and the pointer at (600, 400) then moves
        // the window to (500, 380).
        m_moveGrab = e->globalPosition().toPoint() - frameGeometry().topLeft();
        return;
    }
    CKXDialog::mousePressEvent(e);
}

void CCaptionDlg::mouseMoveEvent(QMouseEvent* e) {
    if (m_moving && (e->buttons() & Qt::LeftButton)) {
        move(e->globalPosition().toPoint() - m_moveGrab);
        return;
    }
    CKXDialog::mouseMoveEvent(e);
}

void CCaptionDlg::mouseReleaseEvent(QMouseEvent* e) {
    // Cleared on every release, so a later move without a fresh press in the band does nothing.
    m_moving = false;
    CKXDialog::mouseReleaseEvent(e);
}

void CCaptionDlg::mouseDoubleClickEvent(QMouseEvent* e) {
    CKXDialog::mouseDoubleClickEvent(e);
    // Unlike a press, a double-click in the band also works while maximised, so it restores the
    // window as well.
    if (e->button() == Qt::LeftButton && e->position().y() < m_captionBand) ToggleMaximize();
}
