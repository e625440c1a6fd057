#pragma once

#include <memory>
#include <string>

#include "net/TorrentPathReservations.h"
#include "platform/InstanceRequests.h"
#include "ui/CaptionDlg.h"
#include "update/UpdateFlow.h"

struct AppServices;
struct LinkFields;
class CBookShareDlg;
class CQuickReadDlg;
class CKXHtmlView;
class CTrayIcon;
class CHttpFetcher;

// The main window (dialog 102): the book-share and speed-reading tabs, the login
// status along the bottom with the footer web strip, the tray icon, the update flow
// and the automatic login. Start-up runs it modally; when it ends the program ends.
// Link handling and the exit step reach the download page through `services`; the
// window offers its update flow there for the settings panel.
class CMainDlg : public CCaptionDlg, public IInstanceRequestReceiver, public IUpdateFlowOwner {
    Q_OBJECT
public:
    static constexpr const char* kNoTrayNotice =
        "没有找到系统托盘，关闭按钮已把窗口最小化到任务栏。要退出程序，请在窗口顶部单击右键，选择“退出”。";

    explicit CMainDlg(AppServices& services);
    ~CMainDlg() override;

    void SetSavedCredentials(const std::string& user, const std::string& password);
    // Handled once after initialisation, then emptied.
    void SetPendingLink(const std::string& link);
    // Books the command line named, read once the window runs.
    void SetPendingBooks(std::vector<std::string> books) { m_pendingBooks = std::move(books); }
    // Shows the reader with the first of `books` (absolute paths) open.
    void ReadBookFiles(const std::vector<std::string>& books);
    int DoModal() override;

    // A second instance's requests: 1025 carries a link, 32823 shows, 32826 exits.
    void OnCopyData(unsigned long code, const std::string& data) override;
    void OnInstanceCommand(int id) override;

    // A "quvo://" link: decoded into the book's fields; a link that does not carry all
    // four is ignored without a trace. Otherwise the window comes forward, the torrent
    // fetch dialog runs and, once the .torrent is fetched, the download page starts the
    // task. Returns when the dialog has closed. One dialog at a time: a link that comes
    // while one is open waits, and is handled once the dialog has closed; only the newest
    // waits, the one it replaces is dropped with a note in the log, as is the link whose
    // dialog is open or waiting already (a double click).
    void HandleLink(const std::string& link);

    bool CanClose() override;

    // The settings panel's update button runs the manual check through this.
    CUpdateFlow& UpdateFlow() override { return *m_update; }

    CBookShareDlg* Container() const { return m_container; }
    CQuickReadDlg* QuickRead() const { return m_quickRead; }
    CKXHtmlView* FooterView() const { return m_footer; }
    CTrayIcon* Tray() const { return m_tray; }
    const std::string& PendingLink() const { return m_pendingLink; }
    // The login label's text.
    std::string LoginStatus() const;

    // Places the two tab buttons for a client width of `width`.
    void LayoutTabButtons(int width);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool OnMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) override;
    void OnTimer(int id) override;
    void OnSize(int width, int height) override;
    void OnOK() override;
    void OnCancel() override;
    void paintEvent(QPaintEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    class UpdateHost;
    class NoticeOwner;

    void SelectTab(bool bookShare);
    void ShowMainWindow();
    // The close button on a desktop without a tray: minimise, and say why the first time.
    void MinimiseWithoutTray();
    void ExitSequence();
    void HandlePendingLink();
    void CancelLinkDialogs();
    void RunLinkDialog(const std::string& link, const LinkFields& fields);
    void KeepLinkWaiting(const std::string& link, const LinkFields& fields);
    void StartAutoLogin();
    void OnLoginFetch(std::uintptr_t wParam);
    void ShowLoggedIn(const std::string& user);
    // The login dialog (103) with the remembered credentials; true after a login.
    bool RunLoginDialog();
    void OpenAbout();

    AppServices& m_services;
    std::string m_savedUser;
    std::string m_savedPassword;
    std::string m_pendingLink;
    std::vector<std::string> m_pendingBooks;
    CBookShareDlg* m_container = nullptr;
    CQuickReadDlg* m_quickRead = nullptr;
    CKXHtmlView* m_footer = nullptr;
    CTrayIcon* m_tray = nullptr;
    std::unique_ptr<NoticeOwner> m_noticeOwner;
    std::unique_ptr<UpdateHost> m_updateHost;
    std::unique_ptr<CHttpFetcher> m_loginFetcher;
    std::unique_ptr<CUpdateFlow> m_update;
    int m_updateNoticeId = -1;
    bool m_ended = false;
    // Link handling: set while a save dialog is open, or the waiting link is about to open one.
    bool m_linkBusy = false;
    std::string m_openLink;     // the link whose dialog is open
    std::string m_waitingLink;  // the one link that waits for it, or empty
    CTorrentPathReservations m_torrentPaths;
};
