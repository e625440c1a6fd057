/*
 * A dialog that shows the book and torrent link a site link asks for, lets the user pick a shelf
 * category, and fetches the .torrent file into the local path. OnInitDialog puts a skinned
 * progress bar where the hidden marker control sits and starts a timer. Each tick advances the bar
 * until it reaches 100, which fills in the name and link and enables confirm. Confirm checks the
 * address, starts the fetcher and records the category; the fetcher's messages come back through
 * OnMessage, where a failure re-enables confirm and completion ends the dialog with Ok. Cancel,
 * completion and destruction all set m_closed, so later notifications are dropped.
 */
#include "library_ui/DownSaveDlg.h"

#include <algorithm>

#include "library/LibraryPaths.h"
#include "library_ui/ListSetup.h"
#include "net/HttpFetcher.h"
#include "net/SiteLinks.h"
#include "settings/Settings.h"
#include "ui/AppMessageBox.h"
#include "ui/DialogTemplate.h"
#include "ui/KXButtonImage.h"
#include "ui/KXComboBoxEx.h"
#include "ui/KXEdit.h"
#include "ui/KXTransStatic.h"
#include "ui/Palette.h"
#include "ui/SkinProgressCtrl.h"
#include "util/ResultCodes.h"
#include "web/HtmlView.h"

namespace {

// The percent added on each timer tick. From 0 the bar reaches 99 after 33 ticks and 100 on the
// 34th, because min(100, 102) is 100. The 35th tick sees 100 and enables confirm, so that takes
// about 3.5 s at kBarPeriodMs.
constexpr int kBarStep = 3;

// The function-local static runs the registering lambda only once per process, however many
// dialogs are made. It returns the id so the constructor can hand it straight to the base class.
int RegisterTemplate() {
    static const bool done = [] {
        constexpr auto B = CtrlKind::Button;
        constexpr auto E = CtrlKind::Edit;
        constexpr auto L = CtrlKind::Label;
        using D = CDownSaveDlg;
        // The entries with id 0 are the field labels; OnInitDialog recolours exactly the labels
        // whose id is 0. Confirm starts disabled and stays so until the bar is full.
        RegisterDialogTemplate({CDownSaveDlg::kTemplateId,
                                305,
                                208,
                                "悦卷阅读器",
                                {
                                    {D::kBarMarker, CtrlKind::Custom, 63, 70, 120, 8, "", kStyleHidden},
                                    {D::kLinkEdit, E, 63, 87, 171, 12, "", kStyleReadOnly},
                                    {D::kCategoryBox, CtrlKind::Combo, 63, 106, 124, 177, "", kStyleNone},
                                    {D::kBookEdit, E, 70, 124, 112, 12, "", kStyleReadOnly},
                                    {D::kConfirm, B, 63, 146, 50, 14, "确定", kStyleDisabled},
                                    {D::kCancel, B, 145, 146, 50, 14, "取消", kStyleNone},
                                    // Labels of the fields.
                                    {0, L, 18, 68, 42, 12, "准备下载", kStyleNone},
                                    {0, L, 18, 87, 42, 12, "种子文件", kStyleNone},
                                    {0, L, 18, 107, 42, 12, "保存到", kStyleNone},
                                    {0, L, 18, 124, 42, 12, "书名", kStyleNone},
                                }});
        return true;
    }();
    (void)done;
    return CDownSaveDlg::kTemplateId;
}

}  // namespace

CDownSaveDlg::CDownSaveDlg(QWidget* parent)
    : CCaptionDlg(RegisterTemplate(), parent), m_fetcher(std::make_unique<CHttpFetcher>()) {
    ClearMainStyle();
    SetMaximizeAllowed(false);
}

// Setting m_closed before Stop makes OnFetch ignore any notification delivered while the fetcher
// shuts down.
CDownSaveDlg::~CDownSaveDlg() {
    // The fetcher reports to this window: it stops before the window goes.
    m_closed = true;
    m_fetcher->Stop();
}

bool CDownSaveDlg::OnInitDialog() {
    CCaptionDlg::OnInitDialog();
    SetRgnImage("DownSave");
    if (auto* b = Item<CKXButtonImage>(kConfirm)) TheSkins().AddBtnImage(b, "confirm");
    if (auto* b = Item<CKXButtonImage>(kCancel)) TheSkins().AddBtnImage(b, "cancel");

    // The bar is made in code and takes the hidden marker's geometry. Its range of 0–100 matches
    // the cap in OnBarTick, which sets positions directly rather than stepping.
    m_bar = new CSkinProgressCtrl(this);
    SetControlId(m_bar, kBarId);
    if (QWidget* marker = GetDlgItem(kBarMarker)) m_bar->setGeometry(marker->geometry());
    m_bar->backImage.SetName("DS_ProgressBack");
    m_bar->barImage.SetName("DS_ProgressItem");
    TheSkins().AddStretchImage(&m_bar->backImage);
    TheSkins().AddStretchImage(&m_bar->barImage);
    m_bar->SetRange(0, 100);
    m_bar->SetStep(5);
    m_bar->SetPos(0);
    m_bar->show();

    for (int id : {kLinkEdit, kBookEdit}) {
        if (auto* edit = Item<CKXEdit>(id)) edit->SetBorderColor(kx::kEditBorder);
    }
    if (auto* book = Item<CKXEdit>(kBookEdit)) {
        QFont f = book->font();
        f.setFamily(QStringLiteral("宋体"));
        f.setPointSize(9);
        f.setBold(true);
        book->setFont(f);
        book->SetTextColor(kx::kAccent);
    }
    // Only the unnumbered labels get this colour; the edits and buttons keep their own.
    for (QObject* o : children()) {
        auto* label = qobject_cast<CKXTransStatic*>(o);
        if (label && ControlId(label) == 0) label->SetTextColor(QColor(0x25, 0x57, 0x84));
    }
    FillCategories();

    // The view covers the strip from x 3 to 374 and y 25 to 96 above the fields. Links clicked in
    // it are set to open outside the dialog.
    m_ad = new CKXHtmlView(this, QRect(3, 25, 374 - 3, 96 - 25), kAdViewId);
    m_ad->SetOpenOutside(true);
    m_ad->SetHideUntilLoaded(true);
    m_ad->LoadPage(SiteUrl(SitePath::kFetchDialogAd));

    LoadDefaultSkin();
    SetTimer(kBarTimer, kBarPeriodMs);
    return true;
}

// The shelf category goes in first at index 0 with image 0, followed by each of TenCategories with
// image 1. Because index 0 is selected, Category() gives the shelf category when the user changes
// nothing.
void CDownSaveDlg::FillCategories() {
    auto* box = Item<CKXComboBoxEx>(kCategoryBox);
    if (!box) return;
    box->SetImageList(LoadImageStrip("DM_bookmark.bmp"), 16);
    box->InsertItem(-1, QString::fromUtf8(kShelfCategory), 0, 0);
    for (const std::string& name : TenCategories()) box->InsertItem(-1, QString::fromStdString(name), 0, 1);
    box->setCurrentIndex(0);
}

void CDownSaveDlg::OnTimer(int id) {
    if (id == kBarTimer) OnBarTick();
}

// Once full, this fills the fields and enables confirm, then kills the timer so the branch runs
// only once. For example, link text "x/" and book "B" show "x/B.torrent".
void CDownSaveDlg::OnBarTick() {
    if (m_bar->GetPos() >= 100) {
        SetDlgItemString(kBookEdit, m_bookName);
        SetDlgItemString(kLinkEdit, m_linkText + m_bookName + ".torrent");
        if (QWidget* confirm = GetDlgItem(kConfirm)) confirm->setEnabled(true);
        KillTimer(kBarTimer);
        return;
    }
    m_bar->SetPos(std::min(100, m_bar->GetPos() + kBarStep));
}

bool CDownSaveDlg::OnCommand(int id) {
    switch (id) {
        case kConfirm:
            OnConfirm();
            return true;
        case kCancel:
        case kCloseId:
            Cancel();
            return true;
        default:
            return CCaptionDlg::OnCommand(id);
    }
}

// Confirm is disabled before the address check, so a refused address also goes through
// ReportFailure, which enables it again. The category is read only when a fetch has started; it is
// what Category() gives once the dialog ends with Ok.
void CDownSaveDlg::OnConfirm() {
    QWidget* confirm = GetDlgItem(kConfirm);
    // A click queued before the button was disabled must not start a second fetch.
    if (!confirm || !confirm->isEnabled() || m_closed) return;
    confirm->setEnabled(false);
    if (!IsAcceptedTorrentUrl(m_torrentUrl, GetSiteRoot())) {
        ReportFailure(kRefusedUrlText);
        return;
    }
    m_fetcher->Fetch(this, kMsgFetch, m_torrentUrl, m_localPath, 0, 0);
    if (auto* box = Item<CKXComboBoxEx>(kCategoryBox)) m_category = box->currentText().toStdString();
}

// The message box runs first. If the dialog was cancelled or ended meanwhile (m_closed), confirm
// is left as it is.
void CDownSaveDlg::ReportFailure(const char* text) {
    AppMessageBox(this, text);
    if (m_closed) return;
    if (QWidget* confirm = GetDlgItem(kConfirm)) confirm->setEnabled(true);
}

bool CDownSaveDlg::OnMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                             std::intptr_t& result) {
    if (msg != kMsgFetch) return CCaptionDlg::OnMessage(msg, wParam, lParam, result);
    OnFetch(wParam);
    return true;
}

// Any code other than failed or done is ignored. On done, m_closed is set before EndDialog so that
// later fetcher messages are dropped.
void CDownSaveDlg::OnFetch(std::uintptr_t wParam) {
    if (m_closed) return;
    switch (FetchCodeOf(wParam)) {
        case FETCH_FAILED:
            ReportFailure(kFetchFailedText);
            break;
        case FETCH_DONE:
            if (QWidget* confirm = GetDlgItem(kConfirm)) confirm->setEnabled(true);
            m_closed = true;
            EndDialog(qv::DialogResult::Ok);
            break;
        default:
            break;
    }
}

bool CDownSaveDlg::IsFetching() const { return m_fetcher->IsRunning(); }

// This is reached from the cancel button, kCloseId and OnCancel. m_closed is set first, so
// notifications arriving during Stop are dropped. Killing the timer keeps OnBarTick from touching
// controls after the dialog ends.
void CDownSaveDlg::Cancel() {
    m_closed = true;
    m_fetcher->Stop();
    KillTimer(kBarTimer);
    EndDialog(qv::DialogResult::Cancel);
}
