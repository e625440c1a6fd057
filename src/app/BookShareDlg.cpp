/*
 * Builds the book-share tab: it skins the five page buttons, then stacks the home web view and
 * four page dialogs in one rectangle below the button band, showing one at a time. Other
 * subsystems register page factories by template id before OnInitDialog runs; when no factory
 * gives a dialog, the code falls back to the reader dialog or to a plain dialog built from the
 * template. OnCommand sends every page-button id to ShowOnly, which switches the visible page, the
 * buttons' pressed look and the current-page value together. OnSize tells the share and settings
 * pages to lay themselves out again.
 */
#include "app/BookShareDlg.h"

#include <map>

#include "app/MainDlgIds.h"
#include "library_ui/DownloadMngrIds.h"
#include "reader/ReadWindowDlg.h"
#include "reader/ReaderIds.h"
#include "settings/Settings.h"
#include "settings_ui/SettingsIds.h"
#include "share/ShareTemplates.h"
#include "ui/KXButtonImage.h"
#include "web/HtmlView.h"
#include "web/ResScheme.h"

using namespace BookShareIds;

namespace {
// Buttons, their skins and the page each shows (0 = the home view).
struct PageButton {
    int id;
    const char* skin;
    int templateId;
};
// Order matters: index 0 is the home view, and indices 1 to 4 map to m_pages[0] to m_pages[3].
// OnInitDialog and ShowOnly both rely on that offset of one.
constexpr PageButton kButtons[] = {
    {kHomeButton, "home", 0},
    {kDownloadButton, "download", IDD_DOWNLOADMNGR},
    {kReaderButton, "readWindow", IDD_READWINDOW},
    {kShareButton, "shareRes", IDD_SHARERES},
    {kSettingsButton, "sysSetting", SysSettingIds::kIddSysSetting},
};

// A function-local static is built on first use, so registrations made from other files' static
// initialisers still find a constructed map.
std::map<int, CBookShareDlg::PageFactory>& Factories() {
    static std::map<int, CBookShareDlg::PageFactory> map;
    return map;
}
}  // namespace

CBookShareDlg::CBookShareDlg() : CKXDialog(kIddBookShare) {}

void CBookShareDlg::RegisterPageFactory(int templateId, PageFactory factory) {
    // A second registration for the same template id replaces the first.
    Factories()[templateId] = std::move(factory);
}

bool CBookShareDlg::OnInitDialog() {
    CKXDialog::OnInitDialog();
    for (const PageButton& b : kButtons) {
        if (auto* button = Item<CKXButtonImage>(b.id)) TheSkins().AddBtnImage(button, b.skin);
    }
    SetRgnImage("BookShare");
    LoadDefaultSkin();

    // The height is clamped at zero, so a dialog shorter than the band gets an empty page instead
    // of a negative one. For example, 800×600 gives the page (0, 40, 800, 560).
    const QRect page(0, kButtonBand, width(), std::max(0, height() - kButtonBand));
    m_home = new CKXHtmlView(this, page, kHomeView);
    for (int i = 0; i < 4; ++i) {
        const int templateId = kButtons[i + 1].templateId;
        auto it = Factories().find(templateId);
        // An empty std::function counts as no factory. A factory that returns nullptr also falls
        // through to the defaults below.
        CKXDialog* dlg = it != Factories().end() && it->second ? it->second() : nullptr;
        if (!dlg && templateId == IDD_READWINDOW) dlg = new CReadWindowDlg();
        if (!dlg) dlg = new CKXDialog(templateId);
        // Each page is created, given the shared page rectangle and hidden; only the home view
        // starts shown.
        dlg->Create(this);
        dlg->setGeometry(page);
        dlg->hide();
        m_pages[i] = dlg;
    }
    AddResizeCtrl(0, 0, 0, 0, m_home);
    for (CKXDialog* p : m_pages) AddResizeCtrl(0, 0, 0, 0, p);
    m_home->SetErrorPage(kResPage148);
    m_home->LoadPage(SiteUrl("/index.html"));
    m_home->ShowPage(qv::ShowCmd::Show);
    // The first argument 1 is what ShowOnly gives the chosen button, so the home button starts
    // drawn as selected.
    if (auto* home = Item<CKXButtonImage>(kHomeButton)) home->SetDefButtons(1, 1, 0, 1);
    return true;
}

bool CBookShareDlg::OnCommand(int id) {
    // Ids outside the home-to-settings range are not handled here; returning false leaves them to
    // other handlers.
    if (id < kHomeButton || id > kSettingsButton) return false;
    ShowOnly(id);
    return true;
}

void CBookShareDlg::ShowOnly(int buttonId) {
    m_current = buttonId;
    for (int i = 0; i < 5; ++i) {
        const bool chosen = kButtons[i].id == buttonId;
        if (i == 0) {
            // The home view is switched through ShowPage (Normal or Hide), while the dialog pages
            // use setVisible.
            if (m_home) m_home->ShowPage(chosen ? qv::ShowCmd::Normal : qv::ShowCmd::Hide);
        } else if (CKXDialog* p = m_pages[i - 1]) {
            p->setVisible(chosen);
        }
        if (auto* button = Item<CKXButtonImage>(kButtons[i].id))
            button->SetDefButtons(chosen ? 1 : 0, 1, 0, 1);
    }
    // Focus moves into the reader so keyboard input reaches it at once.
    if (buttonId == kReaderButton && ReaderPage()) ReaderPage()->setFocus();
}

bool CBookShareDlg::IsReaderPageVisible() const {
    // The whole tab must be shown as well: a reader page that is not hidden inside a hidden tab
    // still counts as not visible.
    return ReaderPage() && !ReaderPage()->isHidden() && !isHidden();
}

void CBookShareDlg::OnSize(int width, int height) {
    CKXDialog::OnSize(width, height);
    // The two panels with their own layout re-lay themselves.
    if (SettingsPage()) SettingsPage()->SendMsg(kMsgSplitterMoved, 0, 0);
    if (SharePage()) SharePage()->SendMsg(kMsgSplitterMoved, 0, 0);
}
