// Reader speed, each figure beside mutool (mupdf-tools) on the same file at the
// same resolution in the same run. Run by hand under a display:
//   xvfb-run -a build/bin/bench_reader [pages] [folder to keep the PDFs in]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPdfDocument>
#include <QTimer>

#include "BenchBook.h"
#include "TestSupport.h"
#include "reader/PdfCtrl.h"
#include "reader/RenderWorker.h"

using namespace std::chrono_literals;

namespace {

double Seconds(QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

// Wall time of one mutool run, in seconds.
double TimeMutool(const std::vector<std::string>& args) {
    QElapsedTimer t;
    t.start();
    testsupport::ChildProcess child("mutool", args, {}, "/dev/null");
    const int rc = child.Wait(600s);
    if (rc != 0) std::fprintf(stderr, "mutool failed (%d)\n", rc);
    return Seconds(t);
}

// Waits in a real event loop: a polling wait would spin on the UI thread and take
// the CPU from the render worker, which an idle application never does.
class DoneCounter : public QObject {
public:
    int done = 0;
    int failed = 0;
    int target = 0;
    QEventLoop loop;
    bool event(QEvent* e) override {
        if (e->type() != reader::CRenderDoneEvent::EventType()) return QObject::event(e);
        ++done;
        if (static_cast<reader::CRenderDoneEvent*>(e)->image.isNull()) ++failed;
        if (done == target) loop.quit();
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int pages = argc > 1 ? std::atoi(argv[1]) : 1000;
    testsupport::TempDir temp;
    const std::string dir = argc > 2 ? std::string(argv[2]) : temp.path();
    const std::string book = dir + "/book.pdf";
    const std::string big = dir + "/big.pdf";
    const std::string small = dir + "/small.pdf";
    MakeBenchBook(book, pages);
    MakeBenchBook(big, 5000);
    MakeBenchBook(small, 10);
    std::printf("book: %d A4 pages\n\n", pages);

    // 1. First page on screen after OpenDocument, at the window's fit-page size.
    CPdfCtrl view;
    view.resize(900, 1100);
    view.SetSinglePage(true);
    view.show();
    QApplication::processEvents();
    double openCall = 0;  // OpenDocument alone, of the last run
    auto firstPage = [&](const std::string& file) {
        bool shown = false;
        QEventLoop loop;
        auto c = QObject::connect(&view, &CPdfCtrl::PageShown, [&](int page) {
            shown = shown || page == 1;
            if (shown) loop.quit();
        });
        QTimer::singleShot(60s, &loop, &QEventLoop::quit);
        QElapsedTimer t;
        t.start();
        view.OpenDocument(file);
        openCall = Seconds(t);
        if (!shown) loop.exec();
        const double s = Seconds(t);
        QObject::disconnect(c);
        return s;
    };
    firstPage(small);  // warm up fonts and the display
    const double ours1k = firstPage(book);
    const double open1k = openCall;
    const double ours5k = firstPage(big);
    const double open5k = openCall;
    const double oursSmall = firstPage(small);
    const double openSmall = openCall;
    const int px = view.PageRectInView(1).width();
    const double dpi = px / (595.0 / 72.0);
    const std::string dpiText = std::to_string(static_cast<int>(dpi + 0.5));
    const double mutool1k =
        TimeMutool({"draw", "-q", "-r", dpiText, "-F", "pnm", "-o", "/dev/null", book, "1"});
    const double mutool5k =
        TimeMutool({"draw", "-q", "-r", dpiText, "-F", "pnm", "-o", "/dev/null", big, "1"});
    std::printf("first page on screen (%s dpi)\n", dpiText.c_str());
    std::printf(
        "  %5d pages: ours %7.1f ms (OpenDocument %6.1f ms)   mutool draw (process start included) %7.1f "
        "ms\n",
        pages, ours1k * 1e3, open1k * 1e3, mutool1k * 1e3);
    std::printf("   5000 pages: ours %7.1f ms (OpenDocument %6.1f ms)   mutool draw %7.1f ms\n", ours5k * 1e3,
                open5k * 1e3, mutool5k * 1e3);
    std::printf("     10 pages: ours %7.1f ms (OpenDocument %6.1f ms)\n\n", oursSmall * 1e3, openSmall * 1e3);

    // 2. A page turn whose page is already cached (the next page is rendered ahead).
    view.OpenDocument(book);
    std::vector<double> turns;
    for (int i = 0; i < 50; ++i) {
        testsupport::WaitFor(
            [&] { return view.PendingRenders() == 0 && view.IsPageRendered(view.GetCurrentPage() + 1); }, 30s,
            true);
        QElapsedTimer t;
        t.start();
        view.NextPage();
        view.repaint();  // paint now, as the next frame would
        turns.push_back(Seconds(t) * 1e3);
    }
    std::sort(turns.begin(), turns.end());
    std::printf("cached page turn incl. repaint: median %.2f ms, worst %.2f ms (goal: one frame, 16 ms)\n\n",
                turns[turns.size() / 2], turns.back());
    view.CloseDocument();

    // 3. Every page at 150 dpi through the render worker.
    {
        auto doc = std::make_shared<QPdfDocument>();
        doc->load(QString::fromStdString(book));
        const QSize size(static_cast<int>(595.0 * 150 / 72 + 0.5), static_cast<int>(842.0 * 150 / 72 + 0.5));
        std::vector<reader::RenderJob> jobs;
        for (int i = 0; i < doc->pageCount(); ++i) jobs.push_back({i, size});
        // Where the time goes: PDFium alone (Qt's render call) on the first pages,
        // before and after the run so that warm caches favour neither.
        const int sample = std::min(50, doc->pageCount());
        auto rawRender = [&] {
            QElapsedTimer raw;
            raw.start();
            for (int i = 0; i < sample; ++i) doc->render(i, size);
            return Seconds(raw) * 1e3 / sample;
        };
        const double rawBefore = rawRender();
        DoneCounter counter;
        QElapsedTimer t;
        {
            reader::CRenderWorker worker(&counter);
            counter.target = static_cast<int>(jobs.size());
            QTimer::singleShot(600s, &counter.loop, &QEventLoop::quit);
            t.start();
            worker.SetJobs(doc, jobs);
            counter.loop.exec();
        }
        const double ours = Seconds(t);
        const double mutool = TimeMutool({"draw", "-q", "-r", "150", "-F", "pnm", "-o", "/dev/null", book});
        std::printf("every page at 150 dpi (%dx%d), %d pages, %d failed\n", size.width(), size.height(),
                    counter.done, counter.failed);
        const double rawAfter = rawRender();
        std::printf("  QPdfDocument::render alone, first %d pages: %.2f ms/page before, %.2f after\n", sample,
                    rawBefore, rawAfter);
        std::printf("  ours %.2f ms/page   mutool draw %.2f ms/page   ratio %.2f (goal: at most 1.5)\n",
                    ours * 1e3 / pages, mutool * 1e3 / pages, ours / mutool);
    }
    return 0;
}
