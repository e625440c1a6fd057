// The main window's longest stall while heavy work runs: the largest gap between two
// paints of a small probe that a timer asks to repaint 60 times a second, during
//   1. a 50 MiB installer download from the demo site (with its signature check),
//   2. a 300 MiB book moved between shelves whose folders lie on different disks,
//   3. opening the 5,000-page PDF of the reader benchmark.
// Goal: under 50 ms each. The idle window's figure comes first: the machine's own share of
// any stall. For comparison, the time the same work takes when done at
// once on one thread is printed beside each (what a window doing it itself would freeze).
// Run by hand:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench-bin/bench_window_stall [folder on another disk]
// The folder (default /dev/shm) receives the moved book; it must be on another file
// system than /tmp so that the move copies.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QPdfDocument>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QWidget>

#include "BenchBook.h"
#include "BtTestSupport.h"
#include "DemoSiteProcess.h"
#include "TestSupport.h"
#include "app/AppServices.h"
#include "app/BookShareDlg.h"
#include "app/MainDlg.h"
#include "app/ProgramPages.h"
#include "bt/DLBT.h"
#include "library/ContentMove.h"
#include "library_ui/BookshelfView.h"
#include "library_ui/DownloadMngrDlg.h"
#include "library_ui/DownloadMngrIds.h"
#include "reader/PdfCtrl.h"
#include "reader/ReadWindowDlg.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "ui/KXTreeCtrlEx.h"
#include "ui/ProgressListCtrl.h"
#include "update/InstallerSignature.h"
#include "update/UpdateFlow.h"
#include "update/Version.h"
#include "util/FileSystem.h"
#include "web/ResScheme.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// A small widget on the main window, asked to repaint every 16 ms; it keeps the longest
// gap between two of its paints since the last Reset.
class FrameProbe : public QWidget {
public:
    explicit FrameProbe(QWidget* parent) : QWidget(parent) {
        setGeometry(0, 0, 8, 8);
        setAttribute(Qt::WA_OpaquePaintEvent);
        raise();
        show();
        connect(&m_timer, &QTimer::timeout, this, [this] { update(); });
        m_timer.start(16);
    }
    void Reset() {
        m_last = Clock::now();
        m_longest = {};
        m_frames = 0;
    }
    double LongestMs() const { return std::chrono::duration<double, std::milli>(m_longest).count(); }
    int Frames() const { return m_frames; }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto now = Clock::now();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        ++m_frames;
        QPainter(this).fillRect(rect(), (m_frames & 1) ? Qt::white : Qt::black);
    }

private:
    QTimer m_timer;
    Clock::time_point m_last = Clock::now();
    Clock::duration m_longest{};
    int m_frames = 0;
};

// What start-up would own; it outlives every window of the test.
AppServices& Services() {
    static AppServices services;
    return services;
}

class BenchMainDlg : public CMainDlg {
public:
    BenchMainDlg() : CMainDlg(Services()) {}
    using CKXDialog::EnsureInitialised;
};

// Runs the event loop until `done` holds (checked every 10 ms) or `limit` passes.
bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    if (!done()) loop.exec();
    return done();
}

void Settle(FrameProbe& probe) {
    RunUntil([] { return false; }, 1s);  // let start-up work and the first views finish
    probe.Reset();
}

void Report(const char* what, double stallMs, double seconds, int frames, double alone) {
    std::printf(
        "%-34s longest stall %7.1f ms  (%s, goal < 50 ms)  over %.2f s, %d frames;"
        " the same work at once on one thread: %.0f ms\n",
        what, stallMs, stallMs < 50 ? "met" : "MISSED", seconds, frames, alone);
    std::fflush(stdout);
}

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string otherDisk = argc > 1 ? argv[1] : "/dev/shm";
    testsupport::TempDir home;
    testsupport::TempDir work;
    const std::string farFolder = otherDisk + "/quorvia-stall-" + std::to_string(::getpid());
    ::setenv("QUORVIA_HOME", home.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);

    // The installer the site offers, signed by it.
    const std::string installer = work / "Setup.exe";
    testsupport::WriteFile(installer, bttest::PatternBytes(50u << 20, 3));
    testsupport::DemoSiteProcess site({"--no-seed", "--installer", installer});
    if (!site.ready()) {
        std::fprintf(stderr, "demo site did not start\n");
        return 1;
    }

    // A 300 MiB book on "我的书架"; "成功励志" lies on the other disk.
    const std::string save = home / "save/";
    fs::create_directories(save + "我的书架");
    fs::create_directories(farFolder);
    fs::create_directory_symlink(farFolder, save + "成功励志");
    const std::string bigBook = save + "我的书架/big.pdf";
    testsupport::WriteFile(bigBook, bttest::PatternBytes(300u << 20, 5));
    testsupport::WriteFile(
        home / "download.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<DL><list></list><fl>"
        "<f id=\"big\" torrent=\"\" bookName=\"大书\" bookID=\"1\" author=\"作者\" type=\"我的书架\" "
        "file=\"" +
            bigBook + "\" date=\"2024-01-01\"/></fl></DL>\r\n");

    RegisterResScheme();
    QApplication app(argc, argv);
    const std::string pdf = work / "book5000.pdf";
    MakeBenchBook(pdf, 5000);

    TheIni().SetFileName(home / "conf.ini");
    TheIni().SetString(kConfigSection, "siteRoot", site.Root());
    TheIni().SetString(kConfigSection, "quickReadUrl", site.Root() + "/quickread/");
    TheIni().SetString(kConfigSection, kUpdateKeySetting, site.PublicKey());
    TheIni().SetString(kConfigSection, "savePath", save);
    bttest::StartQuietKernel();
    RegisterProgramPages(Services());

    BenchMainDlg dlg;
    dlg.EnsureInitialised();
    dlg.show();
    FrameProbe probe(&dlg);
    Settle(probe);

    // 0. Nothing to do: what the machine itself costs (a loaded machine shows it here too).
    {
        const auto start = Clock::now();
        RunUntil([] { return false; }, 3s);
        Report("idle window:", probe.LongestMs(), MsSince(start) / 1e3, probe.Frames(), 0);
    }

    // 1. The installer download, its signature check included.
    {
        probe.Reset();
        const auto start = Clock::now();
        dlg.UpdateFlow().OnStartDownload("1.0.0.2");  // the version the site signs for
        const bool ok = RunUntil([&] { return dlg.UpdateFlow().PendingVersion().empty(); }, 300s);
        const double seconds = MsSince(start) / 1e3;
        const double stall = probe.LongestMs();
        const int frames = probe.Frames();
        struct stat st {};
        const bool whole = ok && ::stat(GetInstallerPath().c_str(), &st) == 0 && st.st_size == (50 << 20);
        const auto alone = Clock::now();
        const SignatureCheck check = VerifyInstaller(GetInstallerPath(), GetInstallerSignaturePath(),
                                                     site.PublicKey(), "1.0.0.2", "1.0.0.1");
        std::string copy;
        ReadWholeFile(GetInstallerPath(), copy);  // the body held in memory, as it used to be
        if (!whole || check != SignatureCheck::Valid) std::printf("installer download FAILED\n");
        Report("50 MiB installer download:", stall, seconds, frames, MsSince(alone));
    }

    // 2. The book moved to a shelf on another disk.
    {
        auto* panel = dynamic_cast<CDownloadMngrDlg*>(dlg.Container()->DownloadPage());
        dlg.Container()->ShowDownloadPage();
        panel->Tree()->setCurrentItem(panel->CategoryNode("我的书架"));
        Settle(probe);
        panel->BookList()->ClearSelection();
        panel->BookList()->SetSelected(0, true);
        const auto start = Clock::now();
        panel->SendCommand(ID_BOOK_TO_CATEGORY + 4);  // "成功励志"
        const bool ok = RunUntil(
            [&] { return panel->Engine().PendingReleases() == 0 && panel->BookList()->GetItemCount() == 0; },
            600s);
        const double seconds = MsSince(start) / 1e3;
        const double stall = probe.LongestMs();
        const int frames = probe.Frames();
        if (!ok || !FileExists(farFolder + "/big.pdf")) std::printf("book move FAILED\n");
        // The same copy, check and delete at once, back to where it came from.
        const auto alone = Clock::now();
        std::string back;
        const FileMoveResult r = MoveContent(farFolder + "/big.pdf", save + "我的书架", back, {}, CurrentContentRoots());
        Report("300 MiB book between disks:", stall, seconds, frames, MsSince(alone));
        if (!r.ok()) std::printf("  (moving it back failed: %s)\n", r.message.c_str());
    }

    // 3. The 5,000-page book opened in the reader, until its first page is on screen.
    {
        auto* reader = dynamic_cast<CReadWindowDlg*>(dlg.Container()->ReaderPage());
        dlg.Container()->ShowReaderPage();
        Settle(probe);
        const auto start = Clock::now();
        reader->OpenBook(pdf, "");
        const bool ok = RunUntil(
            [&] { return reader->PdfCtrl()->GetPageCount() == 5000 && reader->PdfCtrl()->IsPageRendered(1); },
            120s);
        const double seconds = MsSince(start) / 1e3;
        const double stall = probe.LongestMs();
        const int frames = probe.Frames();
        if (!ok) std::printf("opening the book FAILED\n");
        const auto alone = Clock::now();
        {
            QPdfDocument doc;
            doc.load(QString::fromStdString(pdf));
            doc.render(0, QSize(800, 1100));
        }
        Report("5,000-page PDF opened:", stall, seconds, frames, MsSince(alone));
    }

    dlg.hide();
    if (auto* panel = dynamic_cast<CDownloadMngrDlg*>(dlg.Container()->DownloadPage()))
        panel->ReleaseAllDownloaders();
    std::error_code ec;
    fs::remove_all(farFolder, ec);
    DLBT_Shutdown();
    // Written now, while the temporary home still exists (the store would write at exit).
    if (TheIni().WriteIniFile() != 0) std::printf("saving the settings FAILED\n");
    TheIni().SetFileName("");
    return 0;
}
