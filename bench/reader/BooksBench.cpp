// The reader on real books: open (and open again with the picture of where it was left), reading turns, fast
// flipping (what is on screen how soon after each turn) with previews, with the PDF helper process running
// beside the view or not, and without previews, turns while the outline is read, and memory after a
// flip-through at 200 %. Run by hand under a display, on the books bench/reader/books.sh fetches:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bin/bench_reader_books BOOK.pdf...
//   ... bench_reader_books --memory BOOK.pdf   (alone in its process, for a clean figure)
//   ... bench_reader_books --first-open[-ahead] BOOK.pdf   (the first opening ever, cold, or with the
//       picture made ahead as a shelved book has it; alone in its process)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPdfDocument>
#include <QTimer>

#include "TestSupport.h"
#include "library/Library.h"
#include "reader/PdfCtrl.h"
#include "reader/ReadWindowDlg.h"

using namespace std::chrono_literals;

namespace {

constexpr double kNever = 1e9;

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// p-th percentile of `v` (kNever counts as larger than everything).
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return kNever;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p / 100.0 * (v.size() - 1) + 0.5));
    return v[i];
}

std::string Fmt(double ms) {
    if (ms >= kNever) return "   never";
    char text[32];
    std::snprintf(text, sizeof text, "%8.1f", ms);
    return text;
}

// A line of /proc/self/status, or of another process's status file; -1024 when missing.
long StatusKb(const char* key, const std::string& file = "/proc/self/status") {
    std::ifstream status(file.empty() ? std::string("/dev/null") : file);
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
    }
    return -1024;
}

double Load() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

// Times from one turn to the new spread's first picture (preview or page) and to every
// page of it drawn from its own image.
struct TurnClock {
    CPdfCtrl& view;
    QElapsedTimer since;
    std::vector<int> wanted;
    std::vector<int> full;
    double something = kNever, complete = kNever;

    explicit TurnClock(CPdfCtrl& v) : view(v) {
        QObject::connect(&view, &CPdfCtrl::PageDrawn, &view, [this](int page, bool isFull) {
            if (std::find(wanted.begin(), wanted.end(), page) == wanted.end()) return;
            if (something >= kNever) something = Ms(since);
            if (isFull && std::find(full.begin(), full.end(), page) == full.end()) full.push_back(page);
            if (complete >= kNever && full.size() == wanted.size()) complete = Ms(since);
        });
    }
    void Start() {
        since.start();
        wanted = view.VisiblePages();
        full.clear();
        something = complete = kNever;
    }
};

void Pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool Idle(CPdfCtrl& view) { return view.PendingRenders() == 0; }

void WaitIdle(CPdfCtrl& view) {
    QElapsedTimer t;
    t.start();
    while (!Idle(view) && t.elapsed() < 60000) Pump(5);
}

void Reopen(CPdfCtrl& view, const std::string& file) {
    view.CloseDocument();
    view.OpenDocument(file);
    while (view.IsLoading()) Pump(5);
}

// The helper process opens the book once the first spread is on screen; it is given
// time to, so that its opening is not counted against what is measured next.
void WaitHelper(CPdfCtrl& view, bool helper) {
    QElapsedTimer w;
    w.start();
    while (helper && !view.HelperReady() && w.elapsed() < 20000) Pump(5);
}

struct Flip {
    std::vector<double> something, complete;
};

// Turns every `periodMs` for `turns` turns and times each.
Flip FlipThrough(CPdfCtrl& view, TurnClock& clock, int turns, int periodMs) {
    Flip result;
    for (int i = 0; i < turns; ++i) {
        const int before = view.GetCurrentPage();
        view.NextPage();
        if (view.GetCurrentPage() == before) break;  // the end of the book
        clock.Start();
        Pump(periodMs);
        result.something.push_back(clock.something);
        result.complete.push_back(clock.complete);
    }
    return result;
}

void PrintFlip(const char* what, const Flip& f) {
    const auto reached =
        std::count_if(f.complete.begin(), f.complete.end(), [](double v) { return v < kNever; });
    const auto within16 =
        std::count_if(f.something.begin(), f.something.end(), [](double v) { return v <= 16; });
    std::printf(
        "  %-42s something p50 %s p95 %s ms (%3.0f %% within 16 ms) | full p50 %s p95 %s ms (%3.0f %% of "
        "turns)\n",
        what, Fmt(Percentile(f.something, 50)).c_str(), Fmt(Percentile(f.something, 95)).c_str(),
        100.0 * within16 / std::max<std::size_t>(1, f.something.size()),
        Fmt(Percentile(f.complete, 50)).c_str(), Fmt(Percentile(f.complete, 95)).c_str(),
        100.0 * reached / std::max<std::size_t>(1, f.complete.size()));
}

double MutoolMsPerPage(const std::string& file, int dpi, int pages) {
    QElapsedTimer t;
    t.start();
    testsupport::ChildProcess child("mutool",
                                    {"draw", "-q", "-r", std::to_string(dpi), "-F", "pnm", "-o", "/dev/null",
                                     file, "1-" + std::to_string(pages)},
                                    {}, "/dev/null");
    if (child.Wait(600s) != 0) return -1;
    return Ms(t) / pages;
}

// What PDFium alone needs for the first spread, on this thread with nothing else to do:
// opening the file and rendering the pages the view shows first at their size. The view's
// open to first spread cannot be shorter than their sum.
void PrintPdfiumFloor(const std::string& file, CPdfCtrl& view) {
    const std::vector<int> pages = view.VisiblePages();
    std::vector<QSize> sizes;
    for (int page : pages) sizes.push_back(view.PageRectInView(page).size() * view.devicePixelRatioF());
    std::vector<double> load, render;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        QPdfDocument doc;
        if (doc.load(QString::fromStdString(file)) != QPdfDocument::Error::None) return;
        load.push_back(Ms(t));
        t.restart();
        for (std::size_t i = 0; i < pages.size(); ++i) doc.render(pages[i] - 1, sizes[i]);
        render.push_back(Ms(t));
    }
    std::printf("  PDFium alone: opening the file p50 %s ms, then rendering the first spread p50 %s ms\n",
                Fmt(Percentile(load, 50)).c_str(), Fmt(Percentile(render, 50)).c_str());
}

void BenchBook(const std::string& file) {
    std::printf("\n%s  (load %.2f)\n",
                QFileInfo(QString::fromStdString(file)).fileName().toUtf8().constData(), Load());
    CPdfCtrl view;
    view.resize(1262, 740);  // the reader's view in a 1280x800 main window
    view.SetSinglePage(false);
    view.show();
    Pump(50);
    TurnClock clock(view);

    // 1. Open to the first spread (after a first open, so fonts and the display are warm).
    std::vector<double> openSomething, openFull, openParsed;
    for (int run = 0; run < 6; ++run) {
        view.CloseDocument();
        Pump(20);
        QElapsedTimer t;
        t.start();
        bool opened = false;
        auto c = QObject::connect(&view, &CPdfCtrl::DocumentOpened, [&] {
            opened = true;
            if (run > 0) openParsed.push_back(Ms(t));
            clock.Start();
            clock.since = t;
        });
        view.OpenDocument(file);
        while ((!opened || clock.complete >= kNever) && t.elapsed() < 30000) Pump(1);
        QObject::disconnect(c);
        if (run == 0) continue;
        openSomething.push_back(clock.something);
        openFull.push_back(clock.complete);
    }
    const int pages = view.GetPageCount();
    const int dpi = static_cast<int>(view.Scale() * 72.0 * view.devicePixelRatioF() + 0.5);
    std::printf(
        "  %d pages; open to first spread: something p50 %s ms max %s; full p50 %s ms max %s; of which "
        "PDFium opening the file (QPdfDocument::load) p50 %s ms\n",
        pages, Fmt(Percentile(openSomething, 50)).c_str(), Fmt(Percentile(openSomething, 100)).c_str(),
        Fmt(Percentile(openFull, 50)).c_str(), Fmt(Percentile(openFull, 100)).c_str(),
        Fmt(Percentile(openParsed, 50)).c_str());
    PrintPdfiumFloor(file, view);

    // 1b. Opened again, as the reader does, with the picture of the spread it was left at
    // (a JPEG file it reads and decodes, counted here).
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        view.SpreadPicture().save(&buffer, "JPEG", 85);
    }
    std::vector<double> againPicture, againFull;
    for (int run = 0; run < 5 && !jpeg.isEmpty(); ++run) {
        view.CloseDocument();
        Pump(20);
        QElapsedTimer t;
        t.start();
        double picture = kNever;
        bool opened = false;
        auto shown = QObject::connect(&view, &CPdfCtrl::OpeningPictureShown, [&] { picture = Ms(t); });
        auto c = QObject::connect(&view, &CPdfCtrl::DocumentOpened, [&] {
            opened = true;
            clock.Start();
            clock.since = t;
        });
        view.OpenDocument(file);
        view.SetOpeningPicture(QImage::fromData(jpeg, "JPEG"));
        while ((!opened || clock.complete >= kNever) && t.elapsed() < 30000) Pump(1);
        QObject::disconnect(c);
        QObject::disconnect(shown);
        againPicture.push_back(picture);
        againFull.push_back(clock.complete);
    }
    std::printf(
        "  opened again (the picture of where it was left first): something p50 %s ms max %s; full p50 %s ms "
        "max %s\n",
        Fmt(Percentile(againPicture, 50)).c_str(), Fmt(Percentile(againPicture, 100)).c_str(),
        Fmt(Percentile(againFull, 50)).c_str(), Fmt(Percentile(againFull, 100)).c_str());

    // 2. Reading: a turn once the reader has had time to look at the page.
    Flip reading;
    for (int i = 0; i < 30; ++i) {
        WaitIdle(view);
        Pump(30);
        view.NextPage();
        clock.Start();
        while (clock.complete >= kNever && clock.since.elapsed() < 10000) Pump(1);
        reading.something.push_back(clock.something);
        reading.complete.push_back(clock.complete);
    }
    PrintFlip("reading (turn when idle)", reading);

    // 3. Flipping at a key's repeat rate and at a brisker reading pace: previews (from the
    // view's worker) with the helper process running beside it (rendering thumbnails, none
    // here) or not, and no previews.
    enum class Previews { kHelper, kWorker, kOff };
    for (int period : {40, 150}) {
        for (Previews mode : {Previews::kHelper, Previews::kWorker, Previews::kOff}) {
            view.SetPreviewsEnabled(mode != Previews::kOff);
            view.SetHelperEnabled(mode == Previews::kHelper);
            // Opened afresh: no mode starts with the pages an earlier one left in the cache.
            Reopen(view, file);
            view.GoToPage(std::max(1, std::min(pages / 4, pages - 125)));
            WaitIdle(view);
            WaitHelper(view, mode == Previews::kHelper);
            Pump(600);  // flipping ends
            char what[64];
            std::snprintf(what, sizeof what, "flipping every %d ms, %s", period,
                          mode == Previews::kHelper   ? "previews, helper"
                          : mode == Previews::kWorker ? "previews, no helper"
                                                      : "no previews");
            PrintFlip(what, FlipThrough(view, clock, 60, period));
        }
    }
    view.SetPreviewsEnabled(true);
    view.SetHelperEnabled(true);

    // 4. Reading while the outline is read (the contents panel just opened): a turn every
    // 300 ms for 20 turns or until the outline is known, read by the helper process or on
    // the view's own worker.
    for (bool helper : {true, false}) {
        view.SetHelperEnabled(helper);
        Reopen(view, file);
        WaitIdle(view);
        WaitHelper(view, helper);
        QElapsedTimer outline;
        outline.start();
        view.RequestOutline();
        Flip during;
        double known = kNever;
        for (int i = 0; i < 20 && known >= kNever; ++i) {
            view.NextPage();
            clock.Start();
            while (clock.since.elapsed() < 300) {
                Pump(1);
                if (known >= kNever && view.OutlineKnown()) known = Ms(outline);
            }
            during.something.push_back(clock.something);
            during.complete.push_back(clock.complete);
        }
        while (!view.OutlineKnown() && outline.elapsed() < 600000) Pump(5);
        if (known >= kNever) known = Ms(outline);
        char what[80];
        std::snprintf(what, sizeof what, "turns while the outline is read (%s)",
                      helper ? "helper" : "worker");
        PrintFlip(what, during);
        std::printf("  outline: %zu entries known after %s ms (%s)\n", view.Outline().size(),
                    Fmt(known).c_str(), helper ? "helper" : "worker");
    }
    view.SetHelperEnabled(true);

    // 5. A page's own cost next to PDFium's in mutool at the same resolution.
    const double mutool = MutoolMsPerPage(file, std::max(30, dpi), std::min(pages, 20));
    std::printf("  mutool draw at %d dpi: %.1f ms/page (pages 1-%d)\n", dpi, mutool, std::min(pages, 20));
}

void MemoryAfterFlipThrough(const std::string& file) {
    std::printf("\nmemory: %s flipped through at 200 %% (single page, a turn every 20 ms)  (load %.2f)\n",
                QFileInfo(QString::fromStdString(file)).fileName().toUtf8().constData(), Load());
    const long before = StatusKb("VmRSS:");
    CPdfCtrl view;
    view.resize(1262, 740);
    view.SetSinglePage(true);
    view.SetZoom(200);
    view.show();
    view.OpenDocument(file);
    while (view.IsLoading()) Pump(5);
    const int pages = view.GetPageCount();
    for (int i = 1; i < pages; ++i) {
        view.NextPage();
        Pump(20);
    }
    WaitIdle(view);
    Pump(100);
    const std::string helper =
        view.HelperPid() > 0 ? "/proc/" + std::to_string(view.HelperPid()) + "/status" : "";
    std::printf(
        "  %d pages; resident %ld MB (before opening %ld MB, peak %ld MB); page cache %zu MB of %zu, "
        "previews %zu MB of %zu; the PDF helper process: resident %ld MB, peak %ld MB\n",
        pages, StatusKb("VmRSS:") / 1024, before / 1024, StatusKb("VmHWM:") / 1024, view.CacheBytes() >> 20,
        reader::CPageCache::kDefaultBudget >> 20, view.PreviewBytes() >> 20, CPdfCtrl::kPreviewBudget >> 20,
        StatusKb("VmRSS:", helper) / 1024, StatusKb("VmHWM:", helper) / 1024);
}

// The first opening ever of a book on the shelf, in a process of its own (nothing warm):
// the reader as start-up makes it, over a library holding the book. `ahead`: its picture
// was made by the background helper first (not counted), as when a download shelves it.
void FirstOpening(const std::string& file, bool ahead) {
    testsupport::TempDir dir;
    const std::string library = dir / "download.xml";
    testsupport::WriteFile(
        library,
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<DL><list></list><fl>"
        "<f id=\"B1\" bookName=\"bench\" type=\"bench\" file=\"" +
            file + "\" /></fl></DL>\r\n");
    CLibrary shelf;
    if (shelf.Open(library).status != LibraryOpenStatus::kLoaded) return;
    CReadWindowDlg reader;
    reader.SetLibrary(shelf);
    reader.Create(nullptr);
    reader.resize(1280, 771);  // the reader's page of a 1280x800 main window
    reader.show();
    Pump(100);
    double made = kNever;
    if (ahead) {
        QElapsedTimer t;
        t.start();
        reader.PrepareFirstOpening(file, "B1");
        while (reader.PreparingPictures() && t.elapsed() < 60000) Pump(5);
        made = Ms(t);
    }
    CPdfCtrl& view = *reader.PdfCtrl();
    QElapsedTimer t;
    double something = kNever, full = kNever;
    std::vector<int> drawn;
    auto onSomething = [&] {
        if (something >= kNever) something = Ms(t);
    };
    QObject::connect(&view, &CPdfCtrl::OpeningPictureShown, onSomething);
    QObject::connect(&view, &CPdfCtrl::PageDrawn, [&](int page, bool isFull) {
        onSomething();
        if (isFull && std::find(drawn.begin(), drawn.end(), page) == drawn.end()) drawn.push_back(page);
        const std::vector<int> visible = view.VisiblePages();
        if (full >= kNever && !visible.empty() && std::all_of(visible.begin(), visible.end(), [&](int v) {
                return std::find(drawn.begin(), drawn.end(), v) != drawn.end();
            }))
            full = Ms(t);
    });
    t.start();
    reader.OpenBook(file, "B1");
    while (full >= kNever && t.elapsed() < 30000) Pump(1);
    std::printf("  %s first-ever open of a shelved book, %s: something %s ms, full %s ms",
                QFileInfo(QString::fromStdString(file)).fileName().toUtf8().constData(),
                ahead ? "its picture made ahead" : "cold                  ", Fmt(something).c_str(),
                Fmt(full).c_str());
    if (ahead) std::printf(" (the picture took %s ms in the background)", Fmt(made).c_str());
    std::printf("  (load %.2f)\n", Load());
    reader.CloseBook();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::vector<std::string> books(argv + 1, argv + argc);
    if (books.size() == 2 && books[0] == "--memory") {
        MemoryAfterFlipThrough(books[1]);
        return 0;
    }
    if (books.size() == 2 && (books[0] == "--first-open" || books[0] == "--first-open-ahead")) {
        FirstOpening(books[1], books[0] == "--first-open-ahead");
        return 0;
    }
    if (books.empty()) {
        std::fprintf(stderr,
                     "usage: bench_reader_books BOOK.pdf... | --memory BOOK.pdf | --first-open[-ahead] "
                     "BOOK.pdf\n");
        return 2;
    }
    for (const std::string& book : books) BenchBook(book);
    return 0;
}
