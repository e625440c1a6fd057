/*
 * Implements the torrent maker page. It collects a source path, a save path, a piece size, a
 * network type, tracker lines, a publisher and a remark, checks them, and passes a
 * TorrentMakeRequest to a background worker. The worker reports back through two messages:
 * progress becomes status text, which the share panel reads after statusChanged, and the result
 * goes to OnMakeDone. OnMakeDone finishes the worker, unlocks the fields, shows a message, clears
 * the fields only after a successful make, and emits makeFinished. FitToWidth re-derives each
 * stretched or moved control from its template position plus the difference between the page width
 * and 560, so repeated resizes never add up.
 */
#include "share/MakeTorrentDlg.h"

#include <algorithm>
#include <iterator>

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "settings/Settings.h"
#include "share/ShareTemplates.h"
#include "ui/AppMessageBox.h"
#include "ui/DialogTemplate.h"
#include "ui/KXButtonImage.h"
#include "ui/KXComboBoxEx.h"
#include "ui/KXEdit.h"
#include "ui/KXMultiEdit.h"
#include "ui/KXTransStatic.h"
#include "ui/MenuTemplate.h"
#include "ui/Palette.h"
#include "ui/PopupMenu.h"
#include "ui/SkinScrollBar.h"
#include "util/Lines.h"

namespace {

using namespace MakeTorrentIds;

// The worker's reports (qv::Msg::User + 20, + 21): progress (done, total), then the result.
constexpr unsigned kMsgMakeProgress = qv::Msg::User + 20;
// The done message carries a TorrentMakeResult in wParam; the progress message carries pieces done
// in wParam and the total in lParam.
constexpr unsigned kMsgMakeDone = qv::Msg::User + 21;

// The network types, in list order; the last one makes a private torrent.
constexpr const char* kNetworkTypes[] = {"加入公共DHT网络(推荐)", "不使用公共DHT网络节点",
                                         "仅使用Tracker，禁止加入DHT网络和用户来源交换"};
// The index of the third list entry; only that choice sets privateTorrent.
constexpr int kPrivateNetworkType = 2;

// Piece size text in KiB, put back into the field by ResetFields after a successful make.
constexpr const char* kDefaultPieceSizeK = "256";

// What follows the page's width: frames and fields stretch, buttons move with the right edge.
constexpr int kStretched[] = {kFrameBasic, kFrameMake,     kFramePublisher, kRule,     kSource, kNetworkType,
                              kTrackers,   kLabelTrackers, kTrackersHint,   kSavePath, kRemark};
// These controls keep their width and move sideways by the width difference; controls in neither
// list are not touched.
constexpr int kMoved[] = {kBrowseSource, kBrowseSave, kMake, kCancel};

// Registers the browse menu once and returns its argument unchanged. This lets it sit in the base
// initialiser chain after RegisterShareTemplates, which runs first as its argument.
int RegisterBrowseMenu(int id) {
    static const bool done =
        (RegisterMenuTemplate({CMakeTorrentDlg::kBrowseMenu,
                               {{0,
                                 "Browse",
                                 {{CMakeTorrentDlg::kCmdSourceFile, " 选择文件...", {}},
                                  {CMakeTorrentDlg::kCmdSourceFolder, " 选择文件夹...", {}}}}}}),
         true);
    (void)done;
    return id;
}

// Where a chooser opens: beside the field's path, else the home folder.
QString StartFolder(const std::string& path) {
    // An empty field opens the chooser in the home folder.
    if (path.empty()) return QDir::homePath();
    const QFileInfo info(QString::fromStdString(path));
    // A folder path opens that folder; a file path, or a path that does not exist, opens its
    // parent.
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

}  // namespace

// m_login writes the name it is called with into the publisher field, keeping the field in step
// with later logins.
CMakeTorrentDlg::CMakeTorrentDlg()
    : CKXDialog(RegisterBrowseMenu(RegisterShareTemplates(IDD_MAKETORRENT))),
      m_login([this](const std::string& name) { SetDlgItemString(kPublisher, name); }) {}

CMakeTorrentDlg::~CMakeTorrentDlg() {
    // Closing the program during a make: stop hashing and write nothing.
    m_worker.Cancel();
    // Cancel comes first so the worker is told to stop before Finish; Finish is also what
    // OnMakeDone calls once a result arrives.
    m_worker.Finish();
}

bool CMakeTorrentDlg::OnInitDialog() {
    CKXDialog::OnInitDialog();
    SetRgnImage("shareResSeed");
    for (int id : {kBrowseSource, kBrowseSave})
        if (auto* b = Item<CKXButtonImage>(id)) TheSkins().AddBtnImage(b, "browse");
    if (auto* b = Item<CKXButtonImage>(kMake)) TheSkins().AddBtnImage(b, "Confirm");
    if (auto* b = Item<CKXButtonImage>(kCancel)) TheSkins().AddBtnImage(b, "Cancel");
    LoadDefaultSkin();

    for (int id : {kLabelBasic, kLabelMake, kLabelPublisherGroup})
        if (auto* l = Item<CKXTransStatic>(id)) l->ApplySharedStyle();
    for (int id : {kSource, kPieceSize, kSavePath, kPublisher, kRemark})
        if (auto* e = Item<CKXEdit>(id)) e->SetBorderColor(kx::kEditBorder);
    if (auto* e = Item<CKXEdit>(kPublisher)) e->SetBackColor(kx::kLabelBack);  // read-only looks it
    if (auto* e = Item<CKXMultiEdit>(kTrackers)) {
        e->SetBorderColor(kx::kEditBorder);
        e->setLineWrapMode(QPlainTextEdit::NoWrap);  // one line is one tier: never fold a URL
    }
    // The rule control is drawn as a 1 px line filled with the frame colour.
    if (QWidget* line = GetDlgItem(kRule)) {
        line->setAutoFillBackground(true);
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, kx::kFrame);
        line->setPalette(pal);
        line->setFixedHeight(1);
    }
    // The entries are added in kNetworkTypes order, so currentIndex lines up with
    // kPrivateNetworkType.
    if (auto* combo = Item<CKXComboBoxEx>(kNetworkType)) {
        for (const char* entry : kNetworkTypes) combo->InsertItem(-1, QString::fromUtf8(entry));
        combo->setCurrentIndex(0);
        CSkinScrollBar::Attach(combo->view());
    }
    SetDlgItemString(kPublisher, LoggedInUserName());
    // Fits the layout to the size the page already has, before any resize event arrives.
    FitToWidth(width());
    return true;
}

void CMakeTorrentDlg::OnSize(int width, int height) {
    CKXDialog::OnSize(width, height);
    FitToWidth(width);
}

void CMakeTorrentDlg::FitToWidth(int width) {
    const DialogTemplate* t = FindDialogTemplate(IDD_MAKETORRENT);
    if (!t) return;
    // Example: a width of 700 gives dx = 140, so stretched controls grow by 140 and moved ones
    // shift right by 140. A width of 300 is clamped to 360, which gives dx = -200; widths are
    // floored at 0.
    const int dx = std::max(width, kMinWidth) - kDesignWidth;
    for (const CtrlTemplate& c : t->controls) {
        QWidget* w = GetDlgItem(c.id);
        if (!w) continue;
        // Starts from the template's x and width, converted to pixels, each time, so the result
        // does not depend on earlier resizes. The height is the widget's own.
        QRect r(DuToPxX(c.x), DuToPxY(c.y), DuToPxX(c.cx), w->height());
        if (std::find(std::begin(kStretched), std::end(kStretched), c.id) != std::end(kStretched))
            r.setWidth(std::max(0, r.width() + dx));
        else if (std::find(std::begin(kMoved), std::end(kMoved), c.id) != std::end(kMoved))
            r.moveLeft(r.left() + dx);
        else
            continue;
        // Only x and width change; the widget keeps its current y and height.
        w->setGeometry(r.x(), w->y(), r.width(), r.height());
    }
}

bool CMakeTorrentDlg::OnCommand(int id) {
    switch (id) {
        case kBrowseSource:
            // The menu's two items come back through this switch as kCmdSourceFile and
            // kCmdSourceFolder.
            ShowPopupMenu(kBrowseMenu, this);
            return true;
        case kCmdSourceFile:
            ChooseSourceFile();
            return true;
        case kCmdSourceFolder:
            ChooseSourceFolder();
            return true;
        case kBrowseSave:
            ChooseSavePath();
            return true;
        case kMake:
            Make();
            return true;
        case kCancel:
            // Only asks the worker to stop; the fields unlock when the done message arrives with
            // Cancelled.
            m_worker.Cancel();
            return true;
        // Selection changes are taken up and ignored; the network type is read only when Make
        // runs.
        case kNetworkType:
            return true;
        default:
            return false;
    }
}

bool CMakeTorrentDlg::OnMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t&) {
    if (msg == kMsgMakeProgress) {
        const int done = static_cast<int>(wParam);
        const int total = static_cast<int>(lParam);
        // The total > 0 test avoids dividing by zero, and progress that arrives after the worker
        // has stopped is dropped. Example: 37 of 160 pieces gives 3700 / 160 = 23%. The long long
        // product keeps done * 100 from overflowing int.
        if (total > 0 && m_worker.IsRunning())
            SetStatus(QStringLiteral("正在生成种子：已完成 %1/%2 块（%3%）")
                          .arg(done)
                          .arg(total)
                          .arg(static_cast<int>(static_cast<long long>(done) * 100 / total)));
        return true;
    }
    if (msg == kMsgMakeDone) {
        OnMakeDone(static_cast<TorrentMakeResult>(wParam));
        return true;
    }
    return false;
}

void CMakeTorrentDlg::ChooseSourceFile() {
    QFileDialog dlg(this, QString(), StartFolder(TrimSpace(GetDlgItemString(kSource))),
                    QStringLiteral("All File(*)"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    // A dismissed chooser, or one with no selection, leaves the field as it was.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    TakeSource(dlg.selectedFiles().first().toStdString());
}

void CMakeTorrentDlg::ChooseSourceFolder() {
    QFileDialog dlg(this, QString(), StartFolder(TrimSpace(GetDlgItemString(kSource))));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    dlg.setFileMode(QFileDialog::Directory);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    TakeSource(dlg.selectedFiles().first().toStdString());
}

// Choosing a source always replaces the save path with a proposed one; a source typed by hand does
// not.
void CMakeTorrentDlg::TakeSource(const std::string& path) {
    SetDlgItemString(kSource, path);
    SetDlgItemString(kSavePath, ProposeTorrentPath(path));
}

void CMakeTorrentDlg::ChooseSavePath() {
    QFileDialog dlg(this, QString(), StartFolder(TrimSpace(GetDlgItemString(kSavePath))),
                    QStringLiteral("BitTorrent File(*.torrent)"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);  // a name that does not exist yet is taken too
    dlg.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets .torrent appended.
    dlg.setDefaultSuffix(QStringLiteral("torrent"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    SetDlgItemString(kSavePath, dlg.selectedFiles().first().toStdString());
}

void CMakeTorrentDlg::Make() {
    // A make already running is left alone; the make button is disabled anyway during a make.
    if (m_worker.IsRunning()) return;
    TorrentMakeRequest request;
    // Only the source and save paths are trimmed; trackers, publisher and remark are taken as
    // typed.
    request.trackerText = GetDlgItemString(kTrackers);
    request.source = TrimSpace(GetDlgItemString(kSource));
    request.savePath = TrimSpace(GetDlgItemString(kSavePath));
    request.publisher = GetDlgItemString(kPublisher);
    request.comment = GetDlgItemString(kRemark);
    // The checks run in order and stop at the first failure, with a message and no worker started.
    if (request.source.empty()) {
        ShowMessage("请选择源文件或者一个目录");
        return;
    }
    if (request.savePath.empty()) {
        ShowMessage("请选择种子的保存路径");
        return;
    }
    // The piece size is parsed from the field into request.pieceSize; a value the parser rejects
    // stops the make with the range message.
    if (!ParsePieceSizeK(GetDlgItemString(kPieceSize), request.pieceSize)) {
        ShowMessage("分块大小必须是16到16384之间的2的幂");
        return;
    }
    if (auto* combo = Item<CKXComboBoxEx>(kNetworkType))
        request.privateTorrent = combo->currentIndex() == kPrivateNetworkType;
    request.siteTracker = GetTrackerUrl();
    // If the worker refuses to start, the page stays unlocked and no status is shown.
    if (!m_worker.Start(request, this, kMsgMakeProgress, kMsgMakeDone)) return;
    SetMaking(true);
    SetStatus(QStringLiteral("正在生成种子..."));
}

void CMakeTorrentDlg::OnMakeDone(TorrentMakeResult result) {
    // The worker is finished before the fields unlock, so the next Make finds it idle.
    m_worker.Finish();
    SetMaking(false);
    // Only a cancellation leaves a status text; every other result clears the strip.
    SetStatus(result == TorrentMakeResult::Cancelled ? QStringLiteral("已取消生成种子") : QString());
    switch (result) {
        case TorrentMakeResult::Made:
            ShowMessage("   感谢您，种子制作成功！  ");
            // Only a success clears the fields; after a failure they stay so the user can retry.
            ResetFields();
            break;
        case TorrentMakeResult::CreateFailed:
            ShowMessage("制作种子失败，请检查后重试!");
            break;
        case TorrentMakeResult::SaveFailed:
            ShowMessage("保存种子文件失败");
            break;
        case TorrentMakeResult::Cancelled:
            break;
    }
    // Emitted last, after the status, the message and any reset.
    emit makeFinished(static_cast<int>(result));
}

void CMakeTorrentDlg::ResetFields() {
    for (int id : {kTrackers, kSource, kSavePath, kRemark}) SetDlgItemString(id, "");
    SetDlgItemString(kPieceSize, kDefaultPieceSizeK);
    if (auto* combo = Item<CKXComboBoxEx>(kNetworkType)) combo->setCurrentIndex(0);
}

// Locks every input and the make button while a make runs, and enables cancel only then. The
// publisher field is not in the list.
void CMakeTorrentDlg::SetMaking(bool making) {
    for (int id : {kSource, kBrowseSource, kPieceSize, kNetworkType, kTrackers, kSavePath, kBrowseSave,
                   kRemark, kMake})
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(!making);
    if (QWidget* w = GetDlgItem(kCancel)) w->setEnabled(making);
}

void CMakeTorrentDlg::SetStatus(const QString& text) {
    // Unchanged text emits nothing, which avoids repainting the panel's status strip on every
    // progress message that repeats the same text.
    if (text == m_status) return;
    m_status = text;
    emit statusChanged();
}

void CMakeTorrentDlg::ShowMessage(const std::string& text) { AppMessageBox(this, text); }
