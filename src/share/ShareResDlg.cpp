/*
 * Builds the share panel. Two mode buttons switch the centre between the torrent maker page
 * (publish mode) and an upload web view (share mode), with an ad web view in the right column and
 * two splitters between the columns. The panel paints a title strip across the top and, only while
 * the maker is visible, a status strip under the maker, using skin images or fallback colours. The
 * maker's status text is drawn into that strip, and its statusChanged signal repaints just that
 * area. Splitter drags and resizes end in PlaceMakerPage and then UpdateSplitterRanges.
 */
#include "share/ShareResDlg.h"

#include <algorithm>

#include <QPainter>

#include "settings/Settings.h"
#include "share/MakeTorrentDlg.h"
#include "share/ShareTemplates.h"
#include "ui/KXButtonImage.h"
#include "ui/KXSplitter.h"
#include "ui/Palette.h"
#include "util/Browser.h"
#include "web/HtmlView.h"
#include "web/ResScheme.h"

namespace {

using namespace ShareResIds;
constexpr int kSplitterWidth = 6;
// The left column keeps room for the mode buttons' captions.
constexpr int kLeftMin = 60;
// Upper drag limit for the left bar.
constexpr int kLeftMax = 200;
// Title and status strip heights used while the matching skin image is not loaded.
constexpr int kDefaultTitleHeight = 26;
constexpr int kDefaultStatusHeight = 24;

// State 1 in the first argument marks the selected button; a null button is skipped.
void Select(CKXButtonImage* button, bool selected) {
    if (button) button->SetDefButtons(selected ? 1 : 0, 1, 0, 1);
}

}  // namespace

// The share templates are registered before the base dialog is built from IDD_SHARERES.
CShareResDlg::CShareResDlg() : CKXDialog(RegisterShareTemplates(IDD_SHARERES)) {}

bool CShareResDlg::OnInitDialog() {
    CKXDialog::OnInitDialog();
    m_title.SetName("SR_Title");
    m_title2.SetName("SR_Title2");
    m_status.SetName("SR_Status");
    // The strip images are registered before LoadDefaultSkin, so TitleHeight and StatusHeight
    // below can use the loaded heights.
    for (CKXStretchImage* image : {&m_title, &m_title2, &m_status}) TheSkins().AddStretchImage(image);
    if (auto* b = Item<CKXButtonImage>(kPublish)) TheSkins().AddBtnImage(b, "publish");
    if (auto* b = Item<CKXButtonImage>(kShare)) TheSkins().AddBtnImage(b, "share");
    if (auto* b = Item<CKXButtonImage>(kHelp)) {
        TheSkins().AddBtnImage(b, "SR_TopRight");
        b->SetTextColor(kx::kAccent);
        QFont font(QStringLiteral("宋体"), 9);
        font.setBold(true);
        b->setFont(font);
    }
    SetRgnImage("ShareRes");

    const QRect r = rect();
    QWidget* publish = GetDlgItem(kPublish);
    m_left = new CKXSplitterWndImage(this);
    // QRect::right() is the last pixel column, so +1 puts the bar just after the publish button;
    // 80 is used when the button is missing.
    m_left->setGeometry(publish ? publish->geometry().right() + 1 : 80, 0, kSplitterWidth, r.height());
    m_left->image.SetName("DM_Splitter");
    TheSkins().AddStretchImage(&m_left->image);
    m_right = new CKXSplitterWndImage(this);
    m_right->image.SetName("DM_Splitter_R");
    TheSkins().AddStretchImage(&m_right->image);
    LoadDefaultSkin();

    // The centre, below the title strip; the maker page leaves the status strip free.
    const int centreLeft = m_left->geometry().right() + 1;
    const int top = TitleHeight();
    // The centre ends kAdColumnWidth short of the right edge; both sizes are clamped to 0.
    const QRect centre(centreLeft, top, std::max(0, r.width() - kAdColumnWidth - centreLeft),
                       std::max(0, r.height() - top));
    m_maker = new CMakeTorrentDlg();
    m_maker->Create(this);
    // Example: a height of 400 with strips of 26 and 24 gives a centre at y 26 that is 374 tall
    // and a maker 350 tall; the status strip fills rows 376 to 399.
    m_maker->setGeometry(centre.adjusted(0, 0, 0, -StatusHeight()));
    connect(m_maker, &CMakeTorrentDlg::statusChanged, this, [this] { update(StatusRect()); });
    // The upload view takes the whole centre, including the area the status strip uses in publish
    // mode.
    m_upload = new CKXHtmlView(this, centre, kUploadView);
    m_upload->SetHideUntilLoaded(true);
    m_right->setGeometry(m_maker->geometry().right() + 1, 0, kSplitterWidth, r.height());
    const int adLeft = m_right->geometry().right() + 1;
    m_ad =
        new CKXHtmlView(this, QRect(adLeft, top, std::max(0, r.width() - adLeft), centre.height()), kAdView);
    m_ad->SetErrorPage(kResPage150);
    m_ad->LoadPage(SiteUrl("/bt/share_ad.htm"));

    AddResizeCtrl(0, 0, 0, 0, m_maker);
    AddResizeCtrl(0, 0, 0, 0, m_upload);
    AddResizeCtrl(0, 0, 2, 0, m_left);
    AddResizeCtrl(2, 0, 0, 0, m_right);
    AddResizeCtrl(2, 0, 0, 0, m_ad);
    // The welcome label and the help button are anchored only if they exist.
    if (QWidget* w = GetDlgItem(kWelcome)) AddResizeCtrl(0, 2, 2, 0, w);
    if (QWidget* w = GetDlgItem(kHelp)) AddResizeCtrl(2, 0, 0, 2, w);

    // The page and the drag limits are set before the first mode switch shows the maker.
    PlaceMakerPage();
    UpdateSplitterRanges();
    EnterPublishMode();
    return true;
}

bool CShareResDlg::OnCommand(int id) {
    switch (id) {
        case kPublish:
            EnterPublishMode();
            return true;
        case kShare:
            EnterShareMode();
            return true;
        case kHelp:
            OpenInBrowser(SiteUrl("/article/index.html"));
            return true;
        default:
            return false;
    }
}

// wParam carries the splitter's new position.
bool CShareResDlg::OnMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t&) {
    if (msg != kMsgSplitterMoved) return false;
    // lParam names the dragged splitter; 0 when the container was resized.
    OnSplitterMoved(reinterpret_cast<const CKXSplitterWndImage*>(lParam), static_cast<int>(wParam));
    return true;
}

void CShareResDlg::EnterPublishMode() {
    m_publishMode = true;
    if (m_maker) m_maker->show();
    if (m_upload) m_upload->ShowPage(qv::ShowCmd::Hide);
    Select(Item<CKXButtonImage>(kPublish), true);
    Select(Item<CKXButtonImage>(kShare), false);
    // The title strip uses a different image in each mode, so both strips are repainted.
    update(TitleRect());
    update(StatusRect());
}

void CShareResDlg::EnterShareMode() {
    m_publishMode = false;
    if (m_upload) {
        m_upload->SetErrorPage(kResPage150);
        m_upload->LoadPage(SiteUrl("/upload.php"));
    }
    if (m_maker) m_maker->hide();
    // Hide-until-loaded: the view appears once the page has loaded.
    if (m_upload) m_upload->ShowPage(qv::ShowCmd::Normal);
    Select(Item<CKXButtonImage>(kShare), true);
    Select(Item<CKXButtonImage>(kPublish), false);
    update(TitleRect());
    // The maker's old area is added to the repaint, because the hidden maker leaves that area to
    // the panel until the upload view appears.
    update(StatusRect().united(m_maker ? m_maker->geometry() : QRect()));
}

void CShareResDlg::OnSplitterMoved(const CKXSplitterWndImage* splitter, int pos) {
    if (!m_left || !m_right) return;
    // The same bar moves three pairs in turn; the welcome label has nothing on its left.
    if (splitter == m_left) {
        // The bar takes one window on each side per call.
        m_left->SetWindows(GetDlgItem(kPublish), m_maker);
        m_left->MoveWindowBySplitter(pos);
        m_left->SetWindows(GetDlgItem(kShare), m_upload);
        m_left->MoveWindowBySplitter(pos);
        m_left->SetWindows(nullptr, GetDlgItem(kWelcome));
        m_left->MoveWindowBySplitter(pos);
        // The strips depend on the bars' positions, so the whole panel is repainted.
        update();
    } else if (splitter == m_right) {
        m_right->SetWindows(m_maker, m_ad);
        m_right->MoveWindowBySplitter(pos);
        m_right->SetWindows(m_upload, nullptr);
        m_right->MoveWindowBySplitter(pos);
        update();
    }
    PlaceMakerPage();
    UpdateSplitterRanges();
}

void CShareResDlg::PlaceMakerPage() { PlaceBetweenSplitters(m_maker, m_left, m_right, kPreferredMakerWidth); }

// Example for the left bar: with the right bar at x 500, the range is 60 to min(200, 482) = 200;
// at x 70, 52 is raised to 60. The right bar stays 18 px right of the left bar and 40 px from the
// dialog's right edge.
void CShareResDlg::UpdateSplitterRanges() {
    if (!m_left || !m_right) return;
    // Neither bar passes the other; the ad column keeps at least a strip.
    m_left->SetRange(kLeftMin, std::max(kLeftMin, std::min(kLeftMax, m_right->x() - kSplitterWidth - 12)));
    m_right->SetRange(m_left->x() + kSplitterWidth + 12, std::max(0, width() - 40));
}

void CShareResDlg::OnSize(int width, int height) {
    CKXDialog::OnSize(width, height);
    PlaceMakerPage();
    UpdateSplitterRanges();
}

// The title strip runs from the left bar to the dialog's right edge, over the ad column too; it is
// 0 wide if the bar is that far right.
QRect CShareResDlg::TitleRect() const {
    const int left = m_left ? m_left->geometry().right() + 1 : 0;
    return QRect(left, 0, std::max(0, width() - left), TitleHeight());
}

// Empty until both bars and the maker exist; otherwise it spans from the left bar to the right
// bar, directly under the maker.
QRect CShareResDlg::StatusRect() const {
    if (!m_left || !m_right || !m_maker) return {};
    const int left = m_left->geometry().right() + 1;
    return QRect(left, m_maker->geometry().bottom() + 1, std::max(0, m_right->x() - left), StatusHeight());
}

void CShareResDlg::paintEvent(QPaintEvent* e) {
    CKXDialog::paintEvent(e);
    QPainter p(this);
    // The mode is taken from the maker's visibility, not from m_publishMode.
    const bool makerShown = m_maker && !m_maker->isHidden();
    if (makerShown)
        DrawStrip(p, m_title, TitleRect(), kx::kAccent);
    else
        DrawStrip(p, m_title2, TitleRect(), kx::kLightBack);
    // Share mode paints no status strip.
    if (!makerShown) return;
    const QRect status = StatusRect();
    DrawStrip(p, m_status, status, kx::kLightBack);
    const QString text = m_maker->StatusText();
    if (text.isEmpty()) return;
    QWidget* welcome = GetDlgItem(kWelcome);
    QRect textRect = status.adjusted(8, 0, -10, 0);
    // The right-aligned text keeps 12 px clear of the welcome label when the two overlap.
    if (welcome) textRect.setLeft(std::max(textRect.left(), welcome->geometry().right() + 12));
    p.setPen(kx::kCheckText);
    p.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, text);
}

// Uses the loaded image's height, otherwise the default of 26.
int CShareResDlg::TitleHeight() const {
    return m_title.IsLoaded() ? m_title.GetHeight() : kDefaultTitleHeight;
}

int CShareResDlg::StatusHeight() const {
    return m_status.IsLoaded() ? m_status.GetHeight() : kDefaultStatusHeight;
}

// Draws the skin image stretched over r, or fills r with the fallback colour if the image is not
// loaded.
void CShareResDlg::DrawStrip(QPainter& p, const CKXStretchImage& image, const QRect& r,
                             const QColor& fallback) const {
    if (image.IsLoaded())
        image.Draw(p, r);
    else
        p.fillRect(r, fallback);
}
