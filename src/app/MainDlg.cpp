/*
 * Drives the main window. It skins the caption and tab buttons and hosts the book-share tab and
 * the quick-read panel in one rectangle. It also owns a footer web view, a tray icon, automatic
 * login and the update flow. Commands from buttons, menus, the tray and other instances arrive
 * through OnCommand and OnMessage, and links and book files from a second start come through
 * OnCopyData. NoticeOwner and UpdateHost are small adapters that let the update flow raise notices
 * and rearm its timer on this window. Web-view loading is held from OnInitDialog until the first
 * paint or a three-second timer. ExitSequence stops the fetchers, closes modal windows, releases
 * the downloaders and ends the dialog, at most once.
 */
#include "app/MainDlg.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QWheelEvent>

#include "account/Login.h"
#include "app/AboutDlg.h"
#include "app/AppIcons.h"
#include "app/AppServices.h"
#include "app/BookShareDlg.h"
#include "app/LoginDlg.h"
#include "app/MainDlgIds.h"
#include "app/TrayIcon.h"
#include "bt/DLBT.h"
#include "library/DownloadTasks.h"
#include "net/HttpFetcher.h"
#include "reader/ReadWindowDlg.h"
#include "reader/ReaderIds.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "ui/AppMessageBox.h"
#include "ui/KXButtonImage.h"
#include "ui/KXTransStatic.h"
#include "ui/MenuTemplate.h"
#include "ui/ModalWindows.h"
#include "ui/PopupMenu.h"
#include "update/NotifyArt.h"
#include "update/NotifyWnd.h"
#include "update/UpdateFlow.h"
#include "util/Browser.h"
#include "util/ResultCodes.h"
#include "web/HtmlView.h"
#include "web/QuickReadDlg.h"

namespace {
using namespace MainDlgIds;
// The caption context menu's about entry carries this id; OnCommand treats it like kCmdAbout.
constexpr int kSysMenuAbout = 16;
// Set once the user has been told that the close button minimises for want of a tray.
constexpr char kNoTrayNoticeKey[] = "noTrayNotice";
}  // namespace

// Notices of the update flow are raised with the main window as their owner.
class CMainDlg::NoticeOwner : public INoticeOwner {
public:
    explicit NoticeOwner(CMainDlg* dlg) : m_dlg(dlg) {}
    // The qualified call goes straight to CKXDialog's SendMsg, skipping any override in the
    // classes between.
    void SendMsg(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override {
        m_dlg->CKXDialog::SendMsg(msg, wParam, lParam);
    }

private:
    CMainDlg* m_dlg;
};

class CMainDlg::UpdateHost : public IUpdateHost {
public:
    explicit UpdateHost(CMainDlg* dlg) : m_dlg(dlg) {}
    int ShowNotice(unsigned clickMessage, const std::string& body) override {
        // Every update notice gets the same title and an empty last text, and the notice owner
        // routes its click message back to this window.
        return TheNotifyWnd().ShowNotice(m_dlg->m_noticeOwner.get(), clickMessage, kUpdateNoticeTitle,
                                         body.c_str(), "");
    }
    int UpdateNotice(int id, unsigned clickMessage, const std::string& body) override {
        return TheNotifyWnd().UpdateNotice(id, clickMessage, body);
    }
    bool NoticeExists(int id) override { return TheNotifyWnd().FindNotice(id) != nullptr; }
    void RestartCheckTimer(unsigned intervalMs) override {
        // This reuses the timer id OnInitDialog arms for the first check, and OnTimer hands every
        // tick of that id to the update flow.
        m_dlg->SetTimer(kUpdateTimerId, static_cast<int>(intervalMs));
    }

private:
    CMainDlg* m_dlg;
};

CMainDlg::CMainDlg(AppServices& services)
    : CCaptionDlg(kIddMain),
      m_services(services),
      m_noticeOwner(std::make_unique<NoticeOwner>(this)),
      m_updateHost(std::make_unique<UpdateHost>(this)),
      m_loginFetcher(std::make_unique<CHttpFetcher>()),
      m_update(std::make_unique<CUpdateFlow>(*m_updateHost, *this)) {
    setWindowIcon(AppIcon(128));
    setMinimumSize(400, 300);
    SetCaptionBand(28);
    // This window becomes the services' update target; the destructor clears that only if it still
    // points here.
    m_services.updates = this;
}

CMainDlg::~CMainDlg() {
    if (m_services.updates == this) m_services.updates = nullptr;
    // Clearing the link handler stops web views from calling HandleLink on a window that is being
    // destroyed.
    CKXHtmlView::SetLinkHandler({});
    // Fetchers report to this window: they stop before it goes.
    m_update->Stop();
    m_loginFetcher->Stop();
}

void CMainDlg::SetSavedCredentials(const std::string& user, const std::string& password) {
    m_savedUser = user;
    m_savedPassword = password;
}

void CMainDlg::SetPendingLink(const std::string& link) { m_pendingLink = link; }

int CMainDlg::DoModal() {
    const int result = CCaptionDlg::DoModal();
    // The tray icon is removed when the modal loop ends, whatever the result.
    if (m_tray) m_tray->Remove();
    return result;
}

bool CMainDlg::OnInitDialog() {
    // Navigation is held before any view is created, so the footer and the panels queue their
    // first loads until ReleaseNavigations is called.
    CKXHtmlView::HoldNavigations();
    CCaptionDlg::OnInitDialog();
    // The system menu's about entry lives on the caption band's context menu.
    SetRgnImage("Frame");
    const std::pair<int, const char*> skins[] = {{kTabTop, "FrameTopA"},
                                                 {kTabQuick, "FrameTopB"},
                                                 {kLogin, "Main_login"},
                                                 {kRegister, "Main_register"}};
    for (auto [id, skin] : skins) {
        if (auto* b = Item<CKXButtonImage>(id)) TheSkins().AddBtnImage(b, skin);
    }
    LoadDefaultSkin();

    m_footer = new CKXHtmlView(this, QRect(0, 0, 100, 23), kFooterView);
    m_footer->SetHideUntilLoaded(true);
    m_footer->LoadPage(SiteUrl("/bt/foot_ad.htm"));

    // Both panels share this rectangle, inset 2 pixels at the sides and starting at y 46;
    // SelectTab shows one of them. For example, 800×600 gives (2, 46, 796, 529).
    const QRect panels(2, 46, width() - 4, height() - 71);
    m_container = new CBookShareDlg();
    m_container->Create(this);
    m_container->setGeometry(panels);
    m_quickRead = new CQuickReadDlg();
    m_quickRead->Create(this);
    m_quickRead->setGeometry(panels);
    AddResizeCtrl(0, 0, 0, 0, m_container);
    AddResizeCtrl(0, 0, 0, 0, m_quickRead);

    if (auto* caption = Item<CKXTransStatic>(kLabelCaption)) {
        caption->SetTextColor(QColor(76, 76, 76));
        caption->SetTextFont(QString(), 8, 700);
    }
    if (auto* status = Item<CKXTransStatic>(kLabelLogin)) status->SetTextColor(QColor(92, 92, 92));

    m_tray = new CTrayIcon(this);
    m_tray->Add();
    // Whether the close button only hides the window comes from the saved close-to-tray switch.
    SetHideOnClose(GetSwitch(TheIni(), Switch::CloseToTray));
    ToggleMaximize();
    // The book-share tab is selected at start through the normal command path, so the buttons'
    // look matches.
    SendCommand(kTabTop);

    if (QWidget* login = GetDlgItem(kLogin)) {
        // The login button is pinned 25 pixels above the bottom edge, and the register button sits
        // 8 pixels to its right; OnSize repeats this layout.
        login->setGeometry(login->x(), height() - 25, 57, 24);
        if (QWidget* reg = GetDlgItem(kRegister))
            reg->setGeometry(login->x() + login->width() + 8, height() - 25, 57, 24);
    }
    StartAutoLogin();
    // The start-up link runs its dialog once the window's own loop is running.
    CKXHtmlView::SetLinkHandler([this](const std::string& link) { HandleLink(link); });
    if (!m_pendingLink.empty()) QTimer::singleShot(0, this, [this] { HandlePendingLink(); });
    // std::exchange hands the list to ReadBookFiles and leaves m_pendingBooks empty, so these
    // books are opened only once.
    if (!m_pendingBooks.empty())
        QTimer::singleShot(0, this, [this] { ReadBookFiles(std::exchange(m_pendingBooks, {})); });
    // The first update check waits kUpdateFirstCheckMs. The 1 ms layout timer lays out the tab
    // buttons once more, for the maximised width.
    SetTimer(kUpdateTimerId, static_cast<int>(kUpdateFirstCheckMs));
    SetTimer(kLayoutTimer, 1);
    TheNotifyWnd().LoadBackground(kBitmapNoticeBackground);
    TheNotifyWnd().SetHostWindow(this);
    // Should the window never be painted (started hidden), the views load anyway.
    QTimer::singleShot(3000, this, [] { CKXHtmlView::ReleaseNavigations(); });
    return true;
}

void CMainDlg::LayoutTabButtons(int width) {
    // The width is split into two halves. With width 802, a is 400: the top tab goes at x 2 with
    // width 398, and the quick tab at x 399 with width 399.
    const int a = (width - 2) / 2;
    if (QWidget* top = GetDlgItem(kTabTop)) top->setGeometry(2, top->y(), a - 2, top->height());
    if (QWidget* quick = GetDlgItem(kTabQuick)) quick->setGeometry(a - 1, quick->y(), a - 1, quick->height());
}

void CMainDlg::OnSize(int width, int height) {
    CCaptionDlg::OnSize(width, height);
    // OnSize can run before the template's controls exist; nothing is laid out then.
    if (!GetDlgItem(kTabTop)) return;
    LayoutTabButtons(width);
    for (int id : {kLabelCaption, kLabelLogin}) {
        // The two labels are kept with their bottom edge 8 pixels above the window's bottom.
        if (QWidget* label = GetDlgItem(id)) label->move(label->x(), height - 8 - label->height());
    }
    QWidget* login = GetDlgItem(kLogin);
    if (login) {
        login->setGeometry(login->x(), height - 25, login->width(), 24);
        if (QWidget* reg = GetDlgItem(kRegister))
            reg->setGeometry(login->x() + login->width() + 8, height - 25, 57, 24);
    }
    if (m_footer) {
        const QWidget* status = GetDlgItem(kLabelLogin);
        const int left = status ? status->x() + status->width() : 0;
        // The footer runs from the right edge of the login label to 20 pixels short of the
        // window's right edge, and its width is clamped at zero.
        m_footer->setGeometry(left, height - 23, std::max(0, width - 20 - left), 21);
    }
}

void CMainDlg::OnTimer(int id) {
    if (id == static_cast<int>(kUpdateTimerId)) {
        m_update->OnTimer();
    } else if (id == kLayoutTimer) {
        // The timer is one-shot: it is killed on its first tick, and the buttons are laid out for
        // the maximised size.
        KillTimer(kLayoutTimer);
        LayoutTabButtons(MaximizedSize().width());
    }
}

void CMainDlg::SelectTab(bool bookShare) {
    auto* top = Item<CKXButtonImage>(kTabTop);
    auto* quick = Item<CKXButtonImage>(kTabQuick);
    // The selected tab gets the pressed look (1). The repaint at the end makes the top button
    // redraw at once.
    if (top) top->SetDefButtons(bookShare ? 1 : 0, 1, 0, 1);
    if (quick) quick->SetDefButtons(bookShare ? 0 : 1, 1, 0, 1);
    if (m_container) m_container->setVisible(bookShare);
    if (m_quickRead) m_quickRead->setVisible(!bookShare);
    if (top) top->repaint();
}

void CMainDlg::MinimiseWithoutTray() {
    SendCommand(kMinId);
    // The notice is shown only the first time. The flag is set in the in-memory settings before
    // the box appears, and nothing writes the file here.
    if (TheIni().GetInt(kConfigSection, kNoTrayNoticeKey, 0) != 0) return;
    TheIni().SetInt(kConfigSection, kNoTrayNoticeKey, 1);
    AppMessageBox(this, kNoTrayNotice);
}

void CMainDlg::ShowMainWindow() {
    // showNormal also brings the window back from minimised or hidden.
    showNormal();
    raise();
    activateWindow();
}

bool CMainDlg::OnCommand(int id) {
    switch (id) {
        case kCloseId:
            // Hidden with no tray to click, the window could not be brought back.
            if (HideOnClose() && !CTrayIcon::IsTrayAvailable()) {
                MinimiseWithoutTray();
                return true;
            }
            return CCaptionDlg::OnCommand(id);
        case kCmdShowMainWindow:
            ShowMainWindow();
            return true;
        case kCmdAbout:
        // The system-menu id and the menu command both open the about dialog.
        case kSysMenuAbout:
            OpenAbout();
            return true;
        case kCmdVisitSite:
            OpenInBrowser(SiteUrl("/index.html"));
            return true;
        case kCmdExitApp:
            ExitSequence();
            return true;
        case kTabTop:
        case kTabQuick:
            SelectTab(id == kTabTop);
            return true;
        case kLogin:
            RunLoginDialog();
            return true;
        case kRegister:
            OpenInBrowser(SiteUrl("/register.html"));
            return true;
        default:
            return CCaptionDlg::OnCommand(id);
    }
}

bool CMainDlg::OnMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) {
    switch (msg) {
        case kMsgTray:
            // lParam carries the mouse event: a left click or double click raises the window, and
            // a right press opens the tray menu.
            if (lParam == qv::Msg::LButtonDblClk || lParam == qv::Msg::LButtonUp) {
                ShowMainWindow();
            } else if (lParam == qv::Msg::RButtonDown) {
                activateWindow();
                ShowPopupMenu(kMenuTray, this);
            }
            return true;
        case kMsgRunInstaller:
            m_update->OnRunInstaller();
            return true;
        case kMsgInstallerFetch:
            m_update->OnInstallerFetch(wParam, lParam);
            return true;
        case kMsgStartDownload:
            // wParam: the version text, NUL-terminated, valid during the call.
            if (wParam) m_update->OnStartDownload(reinterpret_cast<const char*>(wParam));
            return true;
        case kMsgNoticeInfo:
            // Notice-info messages are taken without any action.
            return true;
        case kMsgLoginFetch:
            OnLoginFetch(wParam);
            return true;
        case kMsgVersionFetch:
            m_update->OnVersionFetch(wParam, lParam);
            return true;
        default:
            return CCaptionDlg::OnMessage(msg, wParam, lParam, result);
    }
}

void CMainDlg::OnCopyData(unsigned long code, const std::string& data) {
    if (code == kCopyDataLink) {
        // Only the text up to the first NUL is used, or the whole string when there is none.
        HandleLink(data.substr(0, data.find('\0')));
    } else if (code == kCopyDataBookFiles) {
        std::vector<std::string> books;
        // The data is newline-separated paths, and empty pieces are skipped. "a.pdf\nb.pdf\n"
        // gives two entries, and "\n\n" gives none.
        for (std::size_t at = 0; at < data.size();) {
            // find returns npos when no newline is left, and min clamps that to the size, so the
            // last piece ends at the end of the data.
            const std::size_t end = std::min(data.find('\n', at), data.size());
            if (end > at) books.push_back(data.substr(at, end - at));
            at = end + 1;
        }
        ReadBookFiles(books);
    }
}

void CMainDlg::ReadBookFiles(const std::vector<std::string>& books) {
    // Nothing happens after exit has begun, or when the tab or the reader service is missing.
    if (m_ended || books.empty() || !m_container || !m_services.reader) return;
    ShowMainWindow();
    m_container->ShowReaderPage();
    // The reader holds one book: the first named. A file it cannot read is told there.
    m_services.reader->OpenBook(books.front(), "");
}

void CMainDlg::OnInstanceCommand(int id) { SendCommand(id); }

bool CMainDlg::CanClose() {
    // Every downloader is closed (its companion written) before the kernel is told.
    if (m_services.downloads) m_services.downloads->ReleaseAllDownloaders();
    DLBT_PreShutdown();
    return true;
}

void CMainDlg::ExitSequence() {
    // This guard makes repeated exit requests from the tray or caption menu harmless.
    if (m_ended) return;
    m_update->Stop();
    m_loginFetcher->Stop();
    // An open torrent fetch dialog, message box, chooser or menu would hold the window's
    // loop until the user closed it.
    CancelLinkDialogs();
    CloseModalWindows(this);
    // Called directly, so the downloaders are released and the kernel is told before the dialog
    // ends; it always returns true.
    CanClose();
    // m_ended is set before EndDialog, so a later ReadBookFiles or ExitSequence does nothing.
    m_ended = true;
    EndDialog(qv::DialogResult::Ok);
}

void CMainDlg::OnOK() {}  // Enter never ends the main window

void CMainDlg::OnCancel() { SendCommand(kCloseId); }  // Esc acts as the close button

void CMainDlg::StartAutoLogin() {
    // Auto-login needs both a saved name and the auto-login switch; otherwise the status just
    // reads not logged in.
    if (m_savedUser.empty() || !GetSwitch(TheIni(), Switch::AutoLogin)) {
        SetDlgItemString(kLabelLogin, "未登录");
        return;
    }
    SetDlgItemString(kLabelLogin, "正在登录...");
    // The answer comes back as kMsgLoginFetch, which OnMessage passes to OnLoginFetch.
    m_loginFetcher->Fetch(this, kMsgLoginFetch, BuildLoginUrl(m_savedUser, m_savedPassword), "", 0, 0);
}

void CMainDlg::OnLoginFetch(std::uintptr_t wParam) {
    // Only failure and completion change the status; every other fetch code is ignored.
    switch (FetchCodeOf(wParam)) {
        case FETCH_FAILED:
            SetDlgItemString(kLabelLogin, "自动登录失败");
            break;
        case FETCH_DONE:
            if (IsLoginSuccess(m_loginFetcher->GetBodyText())) {
                // Success with the saved credentials marks the session as logged in and hides the
                // login and register buttons.
                SetLoggedIn(m_savedUser, m_savedPassword);
                ShowLoggedIn(m_savedUser);
            } else {
                SetDlgItemString(kLabelLogin, "自动登录失败");
            }
            break;
        default:
            break;
    }
}

void CMainDlg::ShowLoggedIn(const std::string& user) {
    if (QWidget* w = GetDlgItem(kLogin)) w->hide();
    if (QWidget* w = GetDlgItem(kRegister)) w->hide();
    SetDlgItemString(kLabelLogin, user);
}

// The dialog opens filled with the saved credentials. Any result other than Ok leaves the login
// state as it was and returns false.
bool CMainDlg::RunLoginDialog() {
    CLoginDlg dlg(m_savedUser, m_savedPassword, this);
    if (dlg.DoModal() != qv::DialogResult::Ok) return false;
    SetLoggedIn(dlg.UserName(), dlg.Password());
    ShowLoggedIn(dlg.UserName());
    return true;
}

// The status is read back from the label's text, so it is whatever the last update wrote there.
std::string CMainDlg::LoginStatus() const { return GetDlgItemString(kLabelLogin); }

void CMainDlg::OpenAbout() {
    CAboutDlg about(this);
    about.DoModal();
}

void CMainDlg::paintEvent(QPaintEvent* e) {
    CCaptionDlg::paintEvent(e);
    // The start-up benchmark waits for this line: the first time the window is painted.
    static bool marked = false;
    if (marked) return;
    marked = true;
    // The line is printed only when the environment variable is set; the navigation release below
    // happens regardless.
    if (std::getenv("QUORVIA_STARTUP_MARK")) {
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
    }
    // The web views start loading once the window is on screen.
    QTimer::singleShot(0, this, [] { CKXHtmlView::ReleaseNavigations(); });
}

void CMainDlg::wheelEvent(QWheelEvent* e) {
    if (m_container && m_container->IsReaderPageVisible()) {
        // The vertical delta is cut to 16 bits and sign-extended through intptr_t, so a downward
        // scroll such as -120 keeps its sign in the unsigned wParam.
        const auto distance = static_cast<std::int16_t>(e->angleDelta().y());
        m_container->ReaderPage()->SendMsg(
            kMsgReaderWheel, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(distance)), 0);
    }
    // The event is still passed to the base class, whether or not the reader got it.
    CCaptionDlg::wheelEvent(e);
}

void CMainDlg::contextMenuEvent(QContextMenuEvent* e) {
    // Only clicks inside the caption band, the top 28 pixels set in the constructor, get this
    // menu.
    if (e->pos().y() >= CaptionBand()) return;
    // String resource 101 gives the about entry's text; when it is missing or empty, the entry is
    // left out.
    const char* about = LoadResString(101);
    QMenu menu(this);
    if (about && *about) menu.addAction(QString::fromUtf8(about))->setData(kSysMenuAbout);
    // Without a tray its menu's exit is out of reach: the caption offers it instead.
    if (!CTrayIcon::IsTrayAvailable()) menu.addAction(QStringLiteral("退出"))->setData(kCmdExitApp);
    // With neither entry, no menu is shown.
    if (menu.isEmpty()) return;
    // Each action's data is a command id sent through OnCommand; dismissing the menu sends
    // nothing.
    if (QAction* chosen = menu.exec(e->globalPos())) SendCommand(chosen->data().toInt());
}
