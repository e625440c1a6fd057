// The main window's link handling: a "quvo://" link from the command line, a second
// instance or a web view becomes a download task.
#include <utility>

#include "app/AppServices.h"
#include "app/BookShareDlg.h"
#include "app/MainDlg.h"
#include "library/DownloadTasks.h"
#include "library/Library.h"
#include "library/LibraryPaths.h"
#include "library_ui/DownSaveDlg.h"
#include "net/SiteLinks.h"
#include "util/ResultCodes.h"

void CMainDlg::HandleLink(const std::string& link) {
    const std::string received = link;
    LinkFields fields;
    // A link that arrives while the window is ending has nowhere to go.
    if (m_ended || !ParseLink(received, fields)) return;
    const std::string localPath = MakeLocalTorrentPath(GetSaveFolder(), fields.torrentUrl);

    ShowMainWindow();
    CDownSaveDlg dlg(this);
    dlg.SetBookName(fields.bookName);
    dlg.SetLinkText(received);
    dlg.SetTorrentUrl(fields.torrentUrl);
    dlg.SetLocalTorrentPath(localPath);
    if (dlg.DoModal() != qv::DialogResult::Ok || !m_container) return;

    m_container->ShowDownloadPage();
    IDownloadTasks* tasks = m_services.downloads;
    if (!tasks) return;
    tasks->SelectDownloadingNode();
    tasks->StartTask(MakeTaskId(), localPath, fields.author, fields.bookName, dlg.Category(), 1,
                     fields.bookId);
}

void CMainDlg::HandlePendingLink() {
    if (!m_pendingLink.empty()) HandleLink(std::exchange(m_pendingLink, std::string()));
}

void CMainDlg::CancelLinkDialogs() {
    for (CDownSaveDlg* dlg : findChildren<CDownSaveDlg*>()) dlg->Cancel();
}
