// Takes the README's screenshots under Xvfb (run by tools/screenshots.sh): the client's
// own start-up routine against the demo site, the main window once its home page has
// loaded, then the reader with a demo book in two-page layout. Scaled (QT_SCALE_FACTOR),
// the files are named "NAME@2x.png".
//   quorvia-screenshots OUT_FOLDER BOOK.pdf
// The program folder ($QUORVIA_HOME) must hold a conf.ini that points at the site.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "app/BookShareDlg.h"
#include "app/Language.h"
#include "app/MainDlg.h"
#include "app/ReaderApp.h"
#include "reader/PdfCtrl.h"
#include "reader/ReadWindowDlg.h"
#include "reader/ReaderIds.h"
#include "web/HtmlView.h"
#include "web/ResScheme.h"

namespace {

CMainDlg* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<CMainDlg*>(w); m && m->isVisible()) return m;
    return nullptr;
}

// Steps run in order, each once its condition holds; a settle time lets the web engine
// and the page renderer paint what they have loaded before the screen is taken.
struct Step {
    std::function<bool()> ready;
    std::function<void()> action;
    int settleMs;
};

bool Save(const QString& folder, const QString& name) {
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    const qreal ratio = qApp->devicePixelRatio();
    const QString path =
        folder + '/' + name + (ratio > 1 ? QStringLiteral("@%1x").arg(ratio) : QString()) + ".png";
    const bool ok = shot.save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorvia-screenshots OUT_FOLDER BOOK.pdf\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const std::string book = argv[2];
    RegisterResScheme();
    UseChineseLocale();
    QApplication app(argc, argv);
    LoadQtTranslations(app);

    CReadWindowDlg* reader = nullptr;
    bool ok = true;
    std::vector<Step> steps = {
        {[] {
             CMainDlg* m = MainWindow();
             return m && m->Container() && m->Container()->HomeView()->IsLoaded();
         },
         [&] { ok = Save(out, "main-window") && ok; }, 1500},
        {[] { return true; },
         [&] {
             CBookShareDlg* c = MainWindow()->Container();
             c->ShowReaderPage();
             reader = dynamic_cast<CReadWindowDlg*>(c->ReaderPage());
             if (!reader) return;
             reader->OpenBook(book, "");
             reader->SendCommand(IDC_DOUBLE);
         },
         0},
        // The cover stands alone; the next turn shows a pair of facing pages.
        {[&] { return reader && reader->PdfCtrl()->GetPageCount() > 0; },
         [&] { reader->SendCommand(IDC_NEXT); }, 500},
        {[&] { return reader->PdfCtrl()->GetCurrentPage() > 1; },
         [&] { ok = Save(out, "reader-two-pages") && ok; }, 1500},
        {[] { return true; }, [] { MainWindow()->SendCommand(kCmdExitApp); }, 0},
    };
    std::size_t next = 0;
    QElapsedTimer since;
    bool settling = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (next >= steps.size()) return;
        if (!settling) {
            if (!steps[next].ready()) return;
            settling = true;
            since.start();
        }
        if (since.elapsed() < steps[next].settleMs) return;
        settling = false;
        steps[next++].action();
    });
    poll.start(50);
    // Gives up rather than hang when the site or the book never shows.
    QTimer::singleShot(std::chrono::minutes(2), [&] {
        if (next >= steps.size()) return;
        std::fprintf(stderr, "quorvia-screenshots: gave up at step %zu\n", next);
        ok = false;
        if (CMainDlg* m = MainWindow()) m->SendCommand(kCmdExitApp);
    });
    CReaderApp::RunMainWindow({"quorvia"});
    return ok && next == steps.size() ? 0 : 1;
}
