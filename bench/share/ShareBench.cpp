// The share panel making a torrent of a 1 GiB file (worker included, click to the
// success message) beside sha1sum of the same file in the same run, and the longest
// pause between two paints of the window while it hashes (goal: under 50 ms). The
// window repaints every 10 ms, as an animation would, so a blocked UI thread shows.
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench-bin/bench-share [MiB]

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "BenchCommon.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "share/MakeTorrentDlg.h"
#include "share/ShareResDlg.h"
#include "share/ShareTemplates.h"
#include "ui/KXButtonImage.h"
#include "web/ResScheme.h"

namespace {

double TimeCommand(const std::string& cmd) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    return benchbt::Seconds(t0);
}

// Notes the panel's paints and when a message box appears (then confirms it).
class Watcher : public QObject {
public:
    explicit Watcher(QWidget* painted) : m_painted(painted) {}
    qint64 maxGapMs = 0;
    bool boxShown = false;
    bool watchingPaints = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == m_painted && e->type() == QEvent::Paint && watchingPaints) {
            if (m_clock.isValid()) maxGapMs = std::max(maxGapMs, m_clock.elapsed());
            m_clock.restart();
        }
        if (e->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(o)) {
                boxShown = true;
                QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
            }
        return false;
    }

public:
    void StartPaints() {
        maxGapMs = 0;
        m_clock.invalidate();
        watchingPaints = true;
    }

private:
    QWidget* m_painted;
    QElapsedTimer m_clock;
};

// One window under test: what it repaints, and the maker page inside it.
struct Setup {
    const char* name;
    QWidget* painted;
    std::function<QRect()> dirty;
    CMakeTorrentDlg* page;
};

struct Result {
    qint64 idleGap = 0;
    qint64 makeGap = 0;
    double make = 1e9;
    double sha = 1e9;
};

Result Measure(QApplication& app, const Setup& s, const std::string& file, const std::string& dir) {
    Watcher watcher(s.painted);
    app.installEventFilter(&watcher);
    QTimer animation;
    QObject::connect(&animation, &QTimer::timeout, s.painted, [&] { s.painted->update(s.dirty()); });
    animation.start(10);
    Result r;
    // The same window with nothing to do: what the machine's own load and the window's
    // own painting cost.
    const auto settle = std::chrono::steady_clock::now();
    while (benchbt::Seconds(settle) < 1) app.processEvents(QEventLoop::WaitForMoreEvents, 5);
    watcher.StartPaints();
    const auto idle0 = std::chrono::steady_clock::now();
    while (benchbt::Seconds(idle0) < 2) app.processEvents(QEventLoop::WaitForMoreEvents, 5);
    watcher.watchingPaints = false;
    r.idleGap = watcher.maxGapMs;
    for (int i = 0; i < 3; ++i) {
        r.sha = std::min(r.sha, TimeCommand("sha1sum '" + file + "' > /dev/null"));
        s.page->SetDlgItemString(1053, file);
        s.page->SetDlgItemString(1060, dir + "/big.torrent");
        watcher.boxShown = false;
        const auto t0 = std::chrono::steady_clock::now();
        watcher.StartPaints();
        s.page->Item<CKXButtonImage>(MakeTorrentIds::kMake)->click();
        while (!watcher.boxShown) app.processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double t = benchbt::Seconds(t0);
        watcher.watchingPaints = false;
        r.make = std::min(r.make, t);
        r.makeGap = std::max(r.makeGap, watcher.maxGapMs);
        std::printf("  %s run %d: make %.2f s, longest pause %lld ms\n", s.name, i + 1, t,
                    static_cast<long long>(watcher.maxGapMs));
        while (s.page->IsMaking()) app.processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    app.removeEventFilter(&watcher);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const long long mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    char tmpl[] = "/tmp/quorvia-bench-share-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    ::setenv("QUORVIA_HOME", dir.c_str(), 1);
    const std::string file = dir + "/big.bin";
    if (!benchbt::WritePatternFile(file, mib * 1024 * 1024)) return 1;

    // The panel's web views stay on this machine.
    TheIni().SetString(kConfigSection, "siteRoot", "http://127.0.0.1:9");
    RegisterResScheme();
    QApplication app(argc, argv);
    TimeCommand("sha1sum '" + file + "' > /dev/null");  // warm the page cache

    // The share panel as the program shows it, with its two web views.
    QWidget panelHost;
    auto* panel = new CShareResDlg();
    panel->Create(&panelHost);
    panel->setGeometry(0, 0, 1100, 600);
    panel->show();
    panelHost.resize(1100, 600);
    panelHost.show();
    const Result withPanel = Measure(
        app, {"share panel", panel, [panel] { return panel->StatusRect(); }, panel->MakerPage()}, file, dir);
    panelHost.hide();

    // The maker page alone in a plain window: no web engine compositing.
    QWidget pageHost;
    auto* page = new CMakeTorrentDlg();
    page->Create(&pageHost);
    page->show();
    pageHost.resize(page->size());
    pageHost.show();
    const Result alone = Measure(app, {"page alone", page, [page] { return page->rect(); }, page}, file, dir);

    const double sha = std::min(withPanel.sha, alone.sha);
    const double make = std::min(withPanel.make, alone.make);
    std::printf("%lld MiB: sha1sum %.2f s (%.0f MB/s), page make %.2f s (%.0f MB/s), ratio %.2f\n", mib, sha,
                mib * 1.048576 / sha, make, mib * 1.048576 / make, make / sha);
    std::printf(
        "longest pause between two paints (goal < 50 ms):\n"
        "  share panel: %lld ms while hashing, %lld ms idle\n"
        "  page alone:  %lld ms while hashing, %lld ms idle\n",
        static_cast<long long>(withPanel.makeGap), static_cast<long long>(withPanel.idleGap),
        static_cast<long long>(alone.makeGap), static_cast<long long>(alone.idleGap));
    std::string cmd = "rm -rf '" + dir + "'";
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
