#pragma once

#include <string>

#include <QObject>

class QSystemTrayIcon;
class CKXDialog;

// The tray icon of the main window: icon 139, tip "悦卷网下载器". A click, a double click
// and a right click reach the owner as message MainDlgIds::kMsgTray with lParam qv::Msg::LButtonUp,
// qv::Msg::LButtonDblClk or qv::Msg::RButtonDown: a StatusNotifierItem tray (KDE, GNOME's
// AppIndicator) reports only the single click, so it must bring the window back as
// well. Qt's tray icon registers itself again when the tray host restarts, which is what
// the "TaskbarCreated" message is for elsewhere.
class CTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit CTrayIcon(CKXDialog* owner);
    ~CTrayIcon() override;

    void Add();
    void Remove();
    bool IsAdded() const { return m_added; }
    std::string Tip() const;
    // Whether the desktop shows tray icons at all (it may start or stop one at any time).
    static bool IsTrayAvailable();
    QSystemTrayIcon* Icon() const { return m_icon; }

private:
    CKXDialog* m_owner;
    QSystemTrayIcon* m_icon;
    bool m_added = false;
};
