// The main window's link handling: a "quvo://" link from the command line, a second
// instance or a web view becomes a download task.
#include <utility>

#include <QTimer>

#include "app/AppServices.h"
#include "app/BookShareDlg.h"
#include "app/MainDlg.h"
#include "library/DownloadTasks.h"
#include "library/Library.h"
#include "library/LibraryPaths.h"
#include "library/LibraryRecords.h"
#include "library_ui/DownSaveDlg.h"
#include "net/SiteLinks.h"
#include "util/Log.h"
#include "util/ResultCodes.h"
#include "util/Utf8Path.h"

namespace {

// Whether a task or a book of the library names `path` as its .torrent, whether or not the
// file is still there: a new fetch must not hand that name to another book.
bool IsRecordTorrent(const CLibrary& library, const std::string& path) {
    const auto normal = [](const std::string& p) { return Utf8Path(p).lexically_normal(); };
    const auto wanted = normal(path);
    for (const tag_TaskRecord& task : ReadTaskRecords(library.Document())) {
        if (!task.torrent.empty() && normal(task.torrent) == wanted) return true;
    }
    bool held = false;
    ForEachBookRecord(library.Document(), [&](const tag_BookRecord& book) {
        held = !book.torrent.empty() && normal(book.torrent) == wanted;
        return !held;
    });
    return held;
}

}  // namespace

void CMainDlg::HandleLink(const std::string& link) {
    LinkFields fields;
    // A link that arrives while the window is ending has nowhere to go.
    if (m_ended || !ParseLink(link, fields)) return;
    // Each dialog runs a loop of its own: a page asking again and again would stack them.
    if (m_linkBusy) {
        KeepLinkWaiting(link, fields);
        return;
    }
    m_linkBusy = true;
    m_openLink = link;
    RunLinkDialog(link, fields);
    m_openLink.clear();
    if (m_ended || m_waitingLink.empty()) {
        m_waitingLink.clear();
        m_linkBusy = false;
        return;
    }
    // The waiting link opens its dialog once this call has returned (a second instance
    // waits for it); until then a newer link still takes its place.
    QTimer::singleShot(0, this, [this] {
        m_linkBusy = false;
        HandleLink(std::exchange(m_waitingLink, std::string()));
    });
}

void CMainDlg::KeepLinkWaiting(const std::string& link, const LinkFields& fields) {
    if (link == m_openLink || link == m_waitingLink) {
        LogNote("link dropped, its save dialog is open or waiting already: " + fields.bookName);
        return;
    }
    // The newest link is the one the user clicked last.
    if (!m_waitingLink.empty()) {
        LinkFields older;
        ParseLink(m_waitingLink, older);
        LogNote("link dropped for a newer one while a save dialog was open: " + older.bookName);
    }
    m_waitingLink = link;
}

void CMainDlg::RunLinkDialog(const std::string& received, const LinkFields& fields) {
    // The name is this fetch's until the task holds the file.
    const CTorrentPathReservations::Reservation torrent = m_torrentPaths.Reserve(
        GetSaveFolder(), fields.torrentUrl,
        [this](const std::string& path) { return IsRecordTorrent(m_services.library, path); });

    ShowMainWindow();
    CDownSaveDlg dlg(this);
    dlg.SetBookName(fields.bookName);
    dlg.SetLinkText(received);
    dlg.SetTorrentUrl(fields.torrentUrl);
    dlg.SetLocalTorrentPath(torrent.Path());
    if (dlg.DoModal() != qv::DialogResult::Ok || !m_container) return;

    m_container->ShowDownloadPage();
    IDownloadTasks* tasks = m_services.downloads;
    if (!tasks) return;
    tasks->SelectDownloadingNode();
    tasks->StartTask(MakeTaskId(), torrent.Path(), fields.author, fields.bookName, dlg.Category(), 1,
                     fields.bookId);
}

void CMainDlg::HandlePendingLink() {
    if (!m_pendingLink.empty()) HandleLink(std::exchange(m_pendingLink, std::string()));
}

void CMainDlg::CancelLinkDialogs() {
    m_waitingLink.clear();
    for (CDownSaveDlg* dlg : findChildren<CDownSaveDlg*>()) dlg->Cancel();
}
