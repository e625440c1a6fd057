#pragma once

#include <QPointer>
#include <QRect>

#include "ui/KXDialog.h"

class CKXButtonImage;

// Base of the program's top-level dialogs (about 100, main 102, login 103, torrent
// fetch 111). They have no system caption: the base draws its own close (1924),
// maximise (1925) and minimise (1926) buttons, maximises to the screen's available
// area, toggles on a double-click above the caption band and moves the window when
// the band is dragged. CanClose can veto every ending.
class CCaptionDlg : public CKXDialog {
    Q_OBJECT
public:
    static constexpr int kCloseId = 1924;
    static constexpr int kMaxId = 1925;
    static constexpr int kMinId = 1926;

    explicit CCaptionDlg(int templateId, QWidget* parent = nullptr);
    ~CCaptionDlg() override;

    void ShowCloseButton(bool show);
    void ShowMaxButton(bool show);
    void ShowMinButton(bool show);
    void LayoutCaptionButtons();
    void ToggleMaximize();

    // Asked before every OK, Cancel or close-button ending; true lets it happen.
    virtual bool CanClose();

    bool IsWindowMaxmize() const { return m_windowState == 3; }
    int WindowState() const { return m_windowState; }
    bool IsMaximized() const { return m_maximized; }

    void SetHideOnClose(bool on) { m_hideOnClose = on; }
    bool HideOnClose() const { return m_hideOnClose; }
    void SetMaximizeAllowed(bool on) { m_maximizeAllowed = on; }
    void SetCaptionBand(int pixels) { m_captionBand = pixels; }
    int CaptionBand() const { return m_captionBand; }
    void SetMaximizedSize(const QSize& s) { m_maximizedSize = s; }
    QSize MaximizedSize() const { return m_maximizedSize; }

protected:
    // Called by derived constructors that want neither maximise nor minimise (about box,
    // torrent fetch dialog).
    void ClearMainStyle() { m_mainStyle = false; }

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnOK() override;
    void OnCancel() override;
    void OnSize(int width, int height) override;

    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    CKXButtonImage* EnsureButton(QPointer<CKXButtonImage>& button, int id, const char* skin);

    QPointer<CKXButtonImage> m_close;
    QPointer<CKXButtonImage> m_max;
    QPointer<CKXButtonImage> m_min;
    bool m_hideOnClose = false;
    bool m_mainStyle = true;
    int m_windowState = 2;
    bool m_maximized = false;
    bool m_maximizeAllowed = true;
    QRect m_savedWindowRect;
    QRect m_savedClientRect;
    QSize m_maximizedSize;
    int m_captionBand = 30;
    bool m_moving = false;
    QPoint m_moveGrab;
};
