/*
 * Builds and runs the system settings panel. A registered dialog template supplies four mode
 * buttons, and OnInitDialog lays out the rest in code: an ad strip along the bottom, a left
 * splitter, three centre pages stacked in one rectangle, a right splitter and an ad web view.
 * OnCommand sends the buttons either to page switching, which shows one centre page and marks its
 * button through SelectButton, or to an update check. Splitter drags and resizes both end in
 * PlacePages and then UpdateSplitterRanges, so the pages and drag limits follow the bars' new
 * positions. The update check has two steps: StartUpdateCheck sets m_checking and a busy cursor,
 * and the worker's posted answer reaches OnUpdateAnswer, which clears both and hands the result to
 * the owner's update flow.
 */
#include "settings_ui/SysSettingDlg.h"

#include "settings/Settings.h"
#include "settings_ui/AdStripDlg.h"
#include "settings_ui/BaseSettingDlg.h"
#include "settings_ui/OptionDlg.h"
#include "settings_ui/SettingsIds.h"
#include "ui/DialogTemplate.h"
#include "ui/KXButtonImage.h"
#include "ui/KXMessage.h"
#include "ui/KXSplitter.h"
#include "update/UpdateFlow.h"
#include "web/HtmlView.h"
#include "web/ResScheme.h"

using namespace SysSettingIds;

namespace {

// The four mode buttons. SelectButton walks this list to clear every button's selected look before
// marking one.
constexpr int kButtons[] = {kBaseButton, kOptionButton, kUpdateButton, kInfoButton};
// The bottom strip's height and the right column's width (with its splitter).
constexpr int kStripHeight = 95, kRightColumn = 246, kSplitterWidth = 6;
// The version file's answer, posted by the worker.
constexpr unsigned kMsgVersionAnswer = qv::Msg::User + 0x121;

// Registers the template once, through the static initialiser, and returns its id. Because the
// constructor calls it inside the base-class initialiser, the template exists before CKXDialog is
// built from that id.
int RegisterSysSettingTemplate() {
    static const bool done = [] {
        constexpr auto B = CtrlKind::Button;
        RegisterDialogTemplate({kIddSysSetting,
                                636,
                                345,
                                "",
                                {
                                    {kBaseButton, B, 3, 10, 50, 14, "基本设置", kStyleNone},
                                    {kOptionButton, B, 3, 30, 50, 14, "高级设置", kStyleNone},
                                    {kUpdateButton, B, 3, 50, 50, 14, "检查更新", kStyleNone},
                                    {kInfoButton, B, 3, 70, 50, 14, "用户信息", kStyleNone},
                                }});
        return true;
    }();
    (void)done;
    return kIddSysSetting;
}

}  // namespace

// m_updates may be null, in which case StartUpdateCheck returns at once and the update button has
// no effect.
CSysSettingDlg::CSysSettingDlg(IUpdateFlowOwner* updates)
    : CKXDialog(RegisterSysSettingTemplate()), m_updates(updates) {}

// StartUpdateCheck set a busy cursor; if the panel is destroyed before the answer arrives, that
// cursor is restored here.
CSysSettingDlg::~CSysSettingDlg() {
    if (m_checking) unsetCursor();
}

bool CSysSettingDlg::OnInitDialog() {
    CKXDialog::OnInitDialog();
    // Each button id paired with the skin image name it is drawn with.
    const std::pair<int, const char*> skins[] = {{kBaseButton, "baseSetting"},
                                                 {kOptionButton, "option"},
                                                 {kUpdateButton, "Update"},
                                                 {kInfoButton, "info"}};
    for (auto [id, skin] : skins) {
        if (auto* b = Item<CKXButtonImage>(id)) TheSkins().AddBtnImage(b, skin);
    }
    SetRgnImage("ShareRes");

    // The layout below is computed from the dialog's size after the base initialisation. Example:
    // w = 900 and splitX = 80 give a centre at x 86 that is 568 wide, the right bar at 654, and an
    // ad view at 660 that is 240 wide.
    const int w = width(), h = height();
    const QWidget* base = GetDlgItem(kBaseButton);
    // The left bar starts at the basic button's right edge, or at 80 if that button is missing.
    const int splitX = base ? base->x() + base->width() : 80;

    m_adStrip = new CAdStripDlg();
    m_adStrip->Create(this);
    // The strip runs under the left column and the centre and ends where the right column begins
    // (w - 246).
    m_adStrip->setGeometry(0, h - kStripHeight, w - kRightColumn, kStripHeight);
    m_adStrip->show();

    m_left = new CKXSplitterWndImage(this);
    SetControlId(m_left, kLeftSplitterId);
    m_left->image.SetName("DM_Splitter");
    TheSkins().AddStretchImage(&m_left->image);
    m_left->setGeometry(splitX, 0, kSplitterWidth, h - kStripHeight);

    // All three centre pages share this rectangle; only visibility decides which one is seen.
    const QRect centre(splitX + kSplitterWidth, 0, w - kRightColumn - splitX - kSplitterWidth,
                       h - kStripHeight);
    m_base = new CBaseSettingDlg();
    m_base->Create(this);
    m_base->setGeometry(centre);
    m_option = new COptionDlg();
    m_option->Create(this);
    m_option->setGeometry(centre);
    m_account = new CKXHtmlView(this, centre, kAccountViewId);

    m_right = new CKXSplitterWndImage(this);
    SetControlId(m_right, kRightSplitterId);
    m_right->image.SetName("DM_Splitter_R");
    TheSkins().AddStretchImage(&m_right->image);
    // The right bar is placed at the base page's right edge. Unlike the left bar, it runs the full
    // height, because the ad column has no bottom strip below it.
    m_right->setGeometry(m_base->x() + m_base->width(), 0, kSplitterWidth, h);

    const int adX = m_right->x() + kSplitterWidth;
    // The ad view fills whatever is right of the bar, clamped to 0 width on a narrow dialog.
    m_adView = new CKXHtmlView(this, QRect(adX, 0, std::max(0, w - adX), h), kAdViewId);
    m_adView->SetErrorPage(kResPage150);
    m_adView->LoadPage(SiteUrl("/bt/option_ad.htm"));

    // Loads the skin images registered above before the splitters repaint with them.
    LoadDefaultSkin();
    m_left->update();
    m_right->update();

    for (QWidget* page :
         {static_cast<QWidget*>(m_base), static_cast<QWidget*>(m_option), static_cast<QWidget*>(m_account)})
        AddResizeCtrl(0, 0, 0, 0, page);
    AddResizeCtrl(0, 2, 0, 0, m_adStrip);
    AddResizeCtrl(0, 0, 2, 0, m_left);
    AddResizeCtrl(2, 0, 0, 0, m_right);
    AddResizeCtrl(2, 0, 0, 0, m_adView);
    // Gives the bars their first drag limits, which depend on the positions just set.
    UpdateSplitterRanges();

    // Issues the basic button's command, which OnCommand maps to ShowSettingsPage(true), so the
    // panel opens on the basic page with its button marked.
    SendCommand(kBaseButton);
    return true;
}

// The basic and advanced buttons share one case; the id alone decides which page is shown.
bool CSysSettingDlg::OnCommand(int id) {
    switch (id) {
        case kBaseButton:
        case kOptionButton:
            ShowSettingsPage(id == kBaseButton);
            return true;
        case kInfoButton:
            ShowAccountPage();
            return true;
        case kUpdateButton:
            StartUpdateCheck();
            return true;
        default:
            return CKXDialog::OnCommand(id);
    }
}

// Resets all four buttons to state 0 first and then gives only `id` state 1, so exactly one button
// looks selected, as with the share panel's Select.
void CSysSettingDlg::SelectButton(int id) {
    for (int b : kButtons) {
        if (auto* button = Item<CKXButtonImage>(b)) button->SetDefButtons(0, 1, 0, 1);
    }
    if (auto* button = Item<CKXButtonImage>(id)) button->SetDefButtons(1, 1, 0, 1);
}

// Shows one of the two settings pages and hides the account view; the pages' contents are
// untouched.
void CSysSettingDlg::ShowSettingsPage(bool basic) {
    if (m_base) m_base->setVisible(basic);
    if (m_option) m_option->setVisible(!basic);
    if (m_account) m_account->ShowPage(qv::ShowCmd::Hide);
    SelectButton(basic ? kBaseButton : kOptionButton);
}

// Reloads the account page and shows it over the hidden settings pages.
void CSysSettingDlg::ShowAccountPage() {
    // A fresh load at every click.
    if (m_account) {
        m_account->SetErrorPage(kResPage150);
        m_account->LoadPage(SiteUrl("/passport.php?action=userinfo"));
    }
    if (m_base) m_base->hide();
    if (m_option) m_option->hide();
    if (m_account) m_account->ShowPage(qv::ShowCmd::Normal);
    SelectButton(kInfoButton);
}

// wParam carries the splitter's new position.
bool CSysSettingDlg::OnMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                               std::intptr_t& result) {
    switch (msg) {
        case kMsgSplitterMoved:
            // lParam names the splitter that was dragged (0 when the container was resized).
            OnSplitterMoved(reinterpret_cast<const CKXSplitterWndImage*>(lParam), static_cast<int>(wParam));
            return true;
        case kMsgVersionAnswer:
            OnUpdateAnswer();
            return true;
        default:
            return CKXDialog::OnMessage(msg, wParam, lParam, result);
    }
}

// Both bars must exist; a message that arrives before OnInitDialog creates them is ignored.
void CSysSettingDlg::OnSplitterMoved(const CKXSplitterWndImage* splitter, int pos) {
    if (!m_left || !m_right) return;
    if (splitter == m_left) {
        // The bar takes one window on each side per call: the button column on its left,
        // the centre on its right.
        const std::pair<int, QWidget*> sides[] = {{kOptionButton, m_option},
                                                  {kBaseButton, m_base},
                                                  {kUpdateButton, m_account},
                                                  {kInfoButton, nullptr}};
        // Each pair is set and then moved by its own call, because one call moves only one window
        // on each side.
        for (auto [buttonId, centre] : sides) {
            m_left->SetWindows(GetDlgItem(buttonId), centre);
            m_left->MoveWindowBySplitter(pos);
        }
    } else if (splitter == m_right) {
        // The right bar moves the ad view on its right in one call, then the bottom strip on its
        // left in a second call.
        m_right->SetWindows(nullptr, m_adView);
        m_right->MoveWindowBySplitter(pos);
        m_right->SetWindows(m_adStrip, nullptr);
        m_right->MoveWindowBySplitter(pos);
    }
    // Re-centres the pages first, then recomputes the limits from the bars' new positions.
    PlacePages();
    UpdateSplitterRanges();
}

// Every centre page, visible or not, is fitted between the bars with the preferred width of 520.
void CSysSettingDlg::PlacePages() {
    for (QWidget* page :
         {static_cast<QWidget*>(m_base), static_cast<QWidget*>(m_option), static_cast<QWidget*>(m_account)})
        PlaceBetweenSplitters(page, m_left, m_right, kPreferredPageWidth);
}

// Example for the left bar: with the right bar at x 390, its range is 60 to min(200, 190) = 190;
// with the right bar at x 240, min(200, 40) = 40 is raised to 60, which pins the left bar at 60.
void CSysSettingDlg::UpdateSplitterRanges() {
    if (!m_left || !m_right) return;
    // The button column keeps room for its captions; neither bar passes the other, and the
    // right column keeps a strip of its ad page.
    m_left->SetRange(60, std::max(60, std::min(200, m_right->x() - 200)));
    // The right bar stays at least 206 px right of the left bar (bar width plus 200) and at least
    // 60 px from the dialog's right edge; its upper limit never drops below 0.
    m_right->SetRange(m_left->x() + kSplitterWidth + 200, std::max(0, width() - 60));
}

// The base class resizes the controls first, so the pages and ranges here are computed from the
// new bar positions.
void CSysSettingDlg::OnSize(int width, int height) {
    CKXDialog::OnSize(width, height);
    // A hidden panel gets its resize only when shown, after the container's 5118: it lays
    // itself out here too.
    PlacePages();
    UpdateSplitterRanges();
}

// A second click while a check is pending does nothing.
void CSysSettingDlg::StartUpdateCheck() {
    if (m_checking) return;
    if (!m_updates) return;
    // If the request cannot start, nothing changes: the button stays enabled and no busy cursor is
    // set.
    if (!m_versionRequest.Start(this, kMsgVersionAnswer, CUpdateFlow::VersionFileUrl())) return;
    m_checking = true;
    // The button stays disabled until OnUpdateAnswer runs.
    if (QWidget* button = GetDlgItem(kUpdateButton)) button->setEnabled(false);
    setCursor(Qt::BusyCursor);
}

// Clears the busy state before anything else, so it is cleared even when there is no update owner.
void CSysSettingDlg::OnUpdateAnswer() {
    m_checking = false;
    if (QWidget* button = GetDlgItem(kUpdateButton)) button->setEnabled(true);
    unsetCursor();
    // A non-empty version from the flow starts a download. The pointer sent points into the local
    // string, so it is valid only while SendKXMessage runs.
    if (m_updates) {
        const std::string version = m_updates->UpdateFlow().OnManualCheckAnswer(
            m_versionRequest.Result(), m_versionRequest.Text(), true);
        // The main window copies the version before the call returns.
        if (!version.empty())
            SendKXMessage(window(), kMsgStartDownload, reinterpret_cast<std::uintptr_t>(version.c_str()), 0);
    }
    // Marks the update button as selected; the centre page is left as it was.
    SelectButton(kUpdateButton);
}
