// The download page at scale, on the real kernel, as the window's thread sees it:
//  1. start-up with a library of 10,000 books and 1,000 tasks (900 restarted): from the
//     library's open through OnInitDialog to the first painted task list, beside loading
//     the same file alone (goal: at most twice that). As in the client, the page is a
//     child of a window already on screen, so the process's first text and the window's
//     own first picture are not counted as the page's;
//  2. one poll tick (PollTasks and the detail refresh) with those 1,000 rows, 900 of them
//     holding downloaders (goal: under 5 ms);
//  3. StartTask, StopTasks and DeleteTasks of one task (goal: under 5 ms each), beside
//     the kernel's own release, which the window no longer waits for, and the longest
//     single event the window's thread handled while the delete completed (the book's
//     move into the recycle bin and the library's save).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include "TestSupport.h"
#include "bt/BtKernelStartup.h"
#include "bt/DLBT.h"
#include "bt/Downloader.h"
#include "bt/NewTorrent.h"
#include "downloads/TaskEngine.h"
#include "library/Library.h"
#include "library/LibraryWriter.h"
#include "library_ui/DownloadMngrDlg.h"
#include "library_ui/DownloadMngrIds.h"
#include "library_ui/TaskListView.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "ui/ProgressListCtrl.h"
#include "util/FileSystem.h"
#include "web/HtmlView.h"
#include "web/ResScheme.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

struct Figures {
    double median, worst;
};
Figures Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

// Times every event the window's thread handles, outermost dispatch only.
class TimedApp : public QApplication {
public:
    using QApplication::QApplication;
    double longest = 0;  // ms, since the last Reset
    void Reset() { longest = 0; }

    bool notify(QObject* o, QEvent* e) override {
        if (m_depth++ > 0) {
            const bool r = QApplication::notify(o, e);
            --m_depth;
            return r;
        }
        const auto t = Clock::now();
        const bool r = QApplication::notify(o, e);
        --m_depth;
        longest = std::max(longest, Ms(t));
        return r;
    }

private:
    int m_depth = 0;
};

class TestPanel : public CDownloadMngrDlg {
public:
    using CDownloadMngrDlg::CDownloadMngrDlg;
    using CKXDialog::EnsureInitialised;
};

// Notes when the watched widget has been painted for the first time.
class PaintWatch : public QObject {
public:
    bool painted = false;
    Clock::time_point at;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !painted) {
            painted = true;
            at = Clock::now();
        }
        return false;
    }
};

std::string MakeTorrent(const std::string& dir, int i) {
    const std::string data = dir + "/src/book" + std::to_string(i) + ".pdf";
    if (qv::Failed(WriteFileAtomic(
            data, "book " + std::to_string(i) + std::string(30000, static_cast<char>('a' + i % 26)))))
        std::abort();
    const std::string torrent = dir + "/save/torrent/" + std::to_string(i) + ".torrent";
    std::optional<CNewTorrent> t = CNewTorrent::Make(data, 262144, {});
    // Nobody answers: the tasks stay downloading.
    if (!t || !t->AddTracker("http://127.0.0.1:9/announce", 0) || !t->Save(torrent)) std::abort();
    return torrent;
}

}  // namespace

int main(int argc, char** argv) {
    const int tasks = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int books = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int running = tasks * 9 / 10;
    testsupport::TempDir home;
    ::setenv("QUORVIA_HOME", home.path().c_str(), 1);
    RegisterResScheme();
    TimedApp app(argc, argv);
    const std::string dir = home.path();
    CreateDirectoryChain(dir + "/src");
    CreateDirectoryChain(dir + "/save/torrent");
    TheIni().SetString(kConfigSection, "savePath", dir + "/save/");
    TheIni().SetString(kConfigSection, "siteRoot", "http://127.0.0.1:9");
    if (!StartKernelSession(0, "127.0.0.1", DLBT_STARTUP_NO_LSD | DLBT_STARTUP_NO_UPNP)) return 1;

    // The library: `running` tasks to restart, the rest stopped, and `books` books whose
    // files are gone (the start-up fill then walks every one of them, none sharing).
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<DL><list>";
    for (int i = 0; i < tasks; ++i) {
        const std::string torrent = MakeTorrent(dir, i);
        xml += "<task id=\"t" + std::to_string(i) + "\" torrent=\"" + torrent + "\" bookName=\"任务" +
               std::to_string(i) + "\" bookID=\"" + std::to_string(1000 + i) +
               "\" author=\"作者\" type=\"其它类别\" status=\"" + (i < running ? "0" : "1") +
               "\" size=\"29.3 KB\" progress=\"0\" file=\"\"/>";
    }
    xml += "</list><fl>";
    for (int i = 0; i < books; ++i)
        xml += "<f id=\"b" + std::to_string(i) + "\" torrent=\"\" bookName=\"书" + std::to_string(i) +
               "\" bookID=\"" + std::to_string(i) + "\" author=\"作者\" type=\"我的书架\" file=\"" + dir +
               "/gone/" + std::to_string(i) + ".pdf\" date=\"2024-01-01\" pn=\"120\" read=\"1\"/>";
    xml += "</fl></DL>\r\n";
    const std::string library = dir + "/download.xml";
    if (qv::Failed(WriteFileAtomic(library, xml))) return 1;
    std::filesystem::copy_file(library, dir + "/alone.xml");
    std::printf("library: %d tasks (%d restarted), %d books, %.1f MB\n", tasks, running, books,
                xml.size() / 1e6);

    // 1. Start-up.
    {
        CLibrary alone;
        const auto t0 = Clock::now();
        alone.Open(dir + "/alone.xml");
        std::printf("loading the library file alone:          %8.1f ms\n", Ms(t0));
    }
    CKXHtmlView::HoldNavigations();  // as the main window does until it has been painted
    // The main window, on screen with its text before the page starts.
    QWidget host;
    host.resize(1280, 760);
    {
        QLabel label("下载管理  书籍分享  系统设置  开始 暂停 删除 0123456789", &host);
        PaintWatch shown;
        label.installEventFilter(&shown);
        host.show();
        while (!shown.painted) app.processEvents(QEventLoop::AllEvents, 10);
    }
    // As in the client, the library's saves are written by a worker.
    CLibrary shelf;
    CLibraryWriter writer(shelf, [] {});
    shelf.SetWriter(&writer);
    TestPanel panel(shelf);
    panel.resize(1200, 700);
    PaintWatch watch;
    // Start-up opens the library, then the page lists it.
    const auto t0 = Clock::now();
    if (shelf.Open(library).status != LibraryOpenStatus::kLoaded) return 1;
    const double opened = Ms(t0);
    // As the main window's container makes its pages: a hidden child, then shown.
    panel.Create(&host);
    panel.move(0, 40);
    const double init = Ms(t0) - opened;
    panel.TaskList()->installEventFilter(&watch);
    panel.show();
    while (!watch.painted) app.processEvents(QEventLoop::AllEvents, 10);
    std::printf(
        "start-up to the first painted list:       %8.1f ms (library %.1f ms, OnInitDialog %.1f ms)\n",
        std::chrono::duration<double, std::milli>(watch.at - t0).count(), opened, init);
    std::printf("rows: %d tasks, %d books\n", panel.TaskList()->GetItemCount(),
                panel.BookList()->GetItemCount());
    // Once the list is on screen the restored downloaders open on a worker and the shelf
    // books that seed are looked for; the ticks below want them all.
    app.Reset();
    while (panel.Engine().PendingOpens() > 0) app.processEvents(QEventLoop::AllEvents, 10);
    std::printf("restored downloaders all open after:     %8.1f ms (longest event meanwhile %.1f ms)\n", Ms(t0),
                app.longest);

    // 2. Poll ticks; the tick that also saves every task's progress is counted apart.
    const auto settle = Clock::now();
    while (Ms(settle) < 3000) app.processEvents(QEventLoop::AllEvents, 50);
    panel.TaskList()->SetSelected(0, true);
    for (int tab : {IDC_DM_TAB_INFO, IDC_DM_TAB_PEERS, IDC_DM_TAB_FILES}) {
        panel.SendCommand(tab);
        std::vector<double> ticks;
        double saveTick = -1;
        for (int round = 0; round < 120; ++round) {
            const bool saves = panel.Engine().SaveCounter() >= CTaskEngine::kSaveEvery;
            const auto t = Clock::now();
            panel.PollTick();
            const double ms = Ms(t);
            if (saves)
                saveTick = ms;
            else
                ticks.push_back(ms);
            const auto pause = Clock::now();
            while (Ms(pause) < 20) app.processEvents(QEventLoop::AllEvents, 5);  // paints, not timed
        }
        const Figures f = Summarise(ticks);
        std::printf(
            "poll tick, %s pane: median %.2f ms, worst %.2f ms (%zu ticks); with the minute's save %.1f ms\n",
            tab == IDC_DM_TAB_INFO    ? "information"
            : tab == IDC_DM_TAB_PEERS ? "peer"
                                      : "file",
            f.median, f.worst, ticks.size(), saveTick);
    }

    // 3. One task's commands as the window's thread sees them.
    CTaskEngine& engine = panel.Engine();
    CProgressListCtrl& list = *panel.TaskList();
    std::vector<double> start, stop, remove, completion, release, open, save, write;
    for (int round = 0; round < 20; ++round) {
        const std::string torrent = MakeTorrent(dir, tasks + round);
        const std::string id = "n" + std::to_string(round);
        auto t = Clock::now();
        if (engine.StartTask(id, torrent, "作者", "新书", "其它类别", 1, "1") != 1) return 2;
        start.push_back(Ms(t));
        const int row = list.GetItemCount() - 1;
        list.ClearSelection();
        list.SetSelected(row, true);
        t = Clock::now();
        const std::vector<RecordId> selected = panel.TaskView().Selected();
        engine.StopTasks(selected);
        stop.push_back(Ms(t));
        engine.WaitForReleases();
        engine.ResumeTasks(selected);
        t = Clock::now();
        engine.DeleteTasks(selected);
        remove.push_back(Ms(t));
        // The completion runs from the event loop once the kernel has let go.
        app.Reset();
        while (engine.PendingReleases() > 0) app.processEvents(QEventLoop::AllEvents, 10);
        completion.push_back(app.longest);
        // Their parts: the kernel's open, the library's save, and the kernel's release,
        // which the worker now runs.
        t = Clock::now();
        // One book of the ten thousand changes (its reading place), and the library is saved.
        shelf.SetBookAttribute("b" + std::to_string(round * 397), "bookmark", std::to_string(round + 2), 1);
        save.push_back(Ms(t));
        t = Clock::now();
        writer.Flush();
        write.push_back(Ms(t));
        t = Clock::now();
        DLBT_HANDLE h = OpenDownloader(torrent, dir + "/save/其它类别");
        open.push_back(Ms(t));
        const auto wait = Clock::now();
        while (Ms(wait) < 300) app.processEvents(QEventLoop::AllEvents, 10);
        t = Clock::now();
        DLBT_Downloader_Release(h, 0);
        release.push_back(Ms(t));
    }
    for (auto [name, v] :
         {std::pair{"StartTask", start}, std::pair{"StopTasks", stop}, std::pair{"DeleteTasks", remove},
          std::pair{"  its completion (longest event)", completion},
          std::pair{"  kernel open", open}, std::pair{"  a book's change saved (snapshot)", save},
          std::pair{"  library write (worker)", write}, std::pair{"  kernel release (worker)", release}}) {
        const Figures f = Summarise(v);
        std::printf("%-34s median %.2f ms, worst %.2f ms\n", name, f.median, f.worst);
    }

    panel.ReleaseAllDownloaders();
    writer.Flush();
    shelf.SetWriter(nullptr);
    DLBT_PreShutdown();
    DLBT_Shutdown();
    return 0;
}
