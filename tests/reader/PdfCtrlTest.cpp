#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMouseEvent>

#include "PdfMaker.h"
#include "TestSupport.h"
#include "platform/Process.h"
#include "reader/PageCache.h"
#include "reader/PageLayout.h"
#include "reader/PdfCtrl.h"
#include "reader/PdfHelperClient.h"

using namespace std::chrono_literals;
using testsupport::TempDir;
using testsupport::WaitFor;

namespace {

// Pages 1..6 in facing layout with the cover alone: rows [1] [2 3] [4 5] [6].
TEST(PageLayout, RowsAndSpine) {
    struct Case {
        int perRow, firstColumn, pages;
        std::vector<int> rowOfPage;  // 0-based page -> row
    };
    const Case cases[] = {
        {1, 1, 4, {0, 1, 2, 3}},
        {2, 1, 5, {0, 0, 1, 1, 2}},
        {2, 2, 6, {0, 1, 1, 2, 2, 3}},
    };
    for (const Case& c : cases) {
        reader::CPageLayout layout;
        reader::LayoutParams params{c.perRow, c.firstColumn, 1.0, 10, 5};
        layout.Build(params, std::vector<QSizeF>(c.pages, QSizeF(100, 200)));
        for (int i = 0; i < c.pages; ++i)
            EXPECT_EQ(layout.RowOf(i), c.rowOfPage[i]) << c.perRow << c.firstColumn << i;
        EXPECT_EQ(layout.RowCount(), c.rowOfPage.back() + 1);
        for (int r = 0; r < layout.RowCount(); ++r) {
            EXPECT_EQ(layout.RowOf(layout.FirstPageOfRow(r)), r);
            EXPECT_EQ(layout.RowOf(layout.LastPageOfRow(r)), r);
            EXPECT_EQ(layout.RowAt(layout.RowTop(r) + 1), r);
        }
    }
    // The cover sits right of the spine, page 2 left of it, page 3 right of it.
    reader::CPageLayout book;
    book.Build({2, 2, 1.0, 10, 5}, std::vector<QSizeF>(6, QSizeF(100, 200)));
    const int spine = book.ContentSize().width() / 2;
    EXPECT_GT(book.PageRect(0).left(), spine);
    EXPECT_LT(book.PageRect(1).right(), spine);
    EXPECT_EQ(book.PageRect(2).left(), book.PageRect(0).left());
    EXPECT_EQ(book.PageRect(1).top(), book.PageRect(2).top());
    EXPECT_EQ(book.PageRect(3).top(), book.RowTop(2));
    EXPECT_EQ(book.ContentSize(), QSize(5 + 100 + 10 + 100 + 5, 5 + 4 * 200 + 3 * 10 + 5));
}

TEST(PageCache, EvictsFarthestPageWithinBudget) {
    const QSize size(100, 100);  // 40,000 bytes as RGB32
    auto image = [&] {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::white);
        return img;
    };
    reader::CPageCache cache(3 * 40000);
    for (int page : {10, 11, 12}) cache.Insert(page, size, image(), false, 10);
    EXPECT_EQ(cache.Count(), 3);
    cache.Insert(9, size, image(), false, 10);  // 12 is farthest from 10
    EXPECT_EQ(cache.Count(), 3);
    EXPECT_EQ(cache.Find(12, size), nullptr);
    EXPECT_NE(cache.Find(9, size), nullptr);
    EXPECT_EQ(cache.Find(9, QSize(50, 50)), nullptr) << "another zoom is a miss";
    EXPECT_LE(cache.Bytes(), cache.Budget());
    cache.SetBudget(40000, 11);
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_NE(cache.Find(11, size), nullptr);
    // A page bigger than the whole budget is still kept: it is the one on screen.
    cache.Insert(20, QSize(400, 400), QImage(400, 400, QImage::Format_RGB32), false, 20);
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_NE(cache.Find(20, QSize(400, 400)), nullptr);
    cache.Clear();
    EXPECT_EQ(cache.Bytes(), 0u);

    // Pinned pages (thumbnails on screen) stay however far they are; the others make room.
    cache.SetBudget(3 * 40000, 0);
    cache.SetPinned(100, 101);
    for (int page : {100, 101, 5, 6, 50}) cache.Insert(page, size, image(), false, 5);
    EXPECT_NE(cache.Find(100, size), nullptr);
    EXPECT_NE(cache.Find(101, size), nullptr);
    EXPECT_EQ(cache.Find(5, size), nullptr) << "the one page not pinned gave way to the newest";
    EXPECT_NE(cache.Find(50, size), nullptr);
    cache.SetPinned(0, -1);
    cache.Insert(7, size, image(), false, 5);
    EXPECT_EQ(cache.Find(101, size), nullptr) << "unpinned, it is the farthest";
    EXPECT_LE(cache.Bytes(), cache.Budget());
}

// Opens `file` and waits until the view has read it; the page count (0: not opened).
int OpenAndWait(CPdfCtrl& ctrl, const std::string& file) {
    EXPECT_EQ(ctrl.OpenDocument(file), 0);
    EXPECT_TRUE(WaitFor([&] { return !ctrl.IsLoading(); }, 10s, true));
    return ctrl.GetPageCount();
}

class PdfCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctrl = std::make_unique<CPdfCtrl>();
        ctrl->resize(600, 400);
    }
    void Open(int pages, const std::function<std::string(int)>& extra = {}) {
        path = dir / "book.pdf";
        readertest::MakePdf(path, pages, extra);
        ASSERT_EQ(OpenAndWait(*ctrl, path), pages);
    }
    void ShowAndWaitRendered() {
        ctrl->show();
        QApplication::processEvents();  // lets the view queue its renders
        ASSERT_TRUE(WaitFor(
            [&] {
                for (int page : ctrl->VisiblePages()) {
                    if (!ctrl->IsPageRendered(page)) return false;
                }
                return true;
            },
            10s, true));
        QApplication::processEvents();
    }
    QRgb PixelAtPagePoint(int page, double px, double py) {
        const QImage shot = ctrl->grab().toImage();
        const QRect r = ctrl->PageRectInView(page);
        const double s = r.width() / 420.0;  // A5 width in points
        return shot.pixel(r.x() + static_cast<int>(px * s), r.y() + static_cast<int>(py * s));
    }

    TempDir dir;
    std::string path;
    std::unique_ptr<CPdfCtrl> ctrl;
};

TEST_F(PdfCtrlTest, NoDocumentReportsNothing) {
    EXPECT_EQ(ctrl->GetPageCount(), 0);
    EXPECT_LT(ctrl->GetCurrentPage(), 1);
    ctrl->NextPage();
    ctrl->PreviousPage();
    ctrl->GoToPage(3);
    ctrl->LastPage();
    ctrl->ScrollStep(false);
    EXPECT_FALSE(ctrl->FindInDocument("x"));
    EXPECT_EQ(ctrl->GetCurrentPage(), 0);
}

// Single page: one page a step; two-page with the cover alone: 1, 2|3, 4|5, 6|7.
TEST_F(PdfCtrlTest, PagingInBothLayouts) {
    Open(7);
    EXPECT_EQ(ctrl->GetPageCount(), 7);
    EXPECT_EQ(ctrl->GetCurrentPage(), 1);
    ctrl->SetSinglePage(true);
    ctrl->NextPage();
    ctrl->NextPage();
    EXPECT_EQ(ctrl->GetCurrentPage(), 3);
    ctrl->PreviousPage();
    EXPECT_EQ(ctrl->GetCurrentPage(), 2);

    ctrl->SetSinglePage(false);
    ctrl->FirstPage();
    std::vector<int> seen{ctrl->GetCurrentPage()};
    for (int i = 0; i < 5; ++i) {
        ctrl->NextPage();
        seen.push_back(ctrl->GetCurrentPage());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 4, 6, 6, 6}));
    EXPECT_EQ(ctrl->VisiblePages(), (std::vector<int>{6, 7}));
    ctrl->PreviousPage();
    EXPECT_EQ(ctrl->GetCurrentPage(), 4);
    ctrl->GoToPage(3);  // shows the spread 2|3
    EXPECT_EQ(ctrl->VisiblePages(), (std::vector<int>{2, 3}));
    ctrl->PreviousPage();
    EXPECT_EQ(ctrl->GetCurrentPage(), 1);
    ctrl->PreviousPage();
    EXPECT_EQ(ctrl->GetCurrentPage(), 1);
    EXPECT_EQ(ctrl->VisiblePages(), (std::vector<int>{1}));

    const std::pair<int, int> clamps[] = {{0, 1}, {-5, 1}, {99, 7}, {5, 5}};
    for (auto [asked, got] : clamps) {
        ctrl->GoToPage(asked);
        EXPECT_EQ(ctrl->GetCurrentPage(), got) << asked;
    }
    ctrl->FirstPage();
    EXPECT_EQ(ctrl->GetCurrentPage(), 1);
    ctrl->LastPage();
    EXPECT_EQ(ctrl->GetCurrentPage(), 7);
    ctrl->CloseDocument();
    EXPECT_EQ(ctrl->GetPageCount(), 0);
    EXPECT_LT(ctrl->GetCurrentPage(), 1);
}

TEST_F(PdfCtrlTest, BadFilesOpenNothing) {
    readertest::MakePdf(dir / "good.pdf", 3);
    const std::string good = testsupport::ReadFile(dir / "good.pdf");
    testsupport::WriteFile(dir / "text.pdf", "this is not a PDF at all\n");
    testsupport::WriteFile(dir / "empty.pdf", "");
    testsupport::WriteFile(dir / "truncated.pdf", good.substr(0, good.size() / 3));
    std::vector<std::string> bad = {dir / "text.pdf", dir / "empty.pdf", dir / "missing.pdf"};
    // mutool writes the same file encrypted with a user password.
    if (qv::platform::RunAndWait("mutool", {"clean", "-E", "aes-128", "-U", "secret", "-O", "owner",
                                            dir / "good.pdf", dir / "locked.pdf"}) == 0) {
        bad.push_back(dir / "locked.pdf");
    } else {
        ADD_FAILURE() << "mutool could not write an encrypted PDF";
    }
    ctrl->show();
    for (const std::string& file : bad) {
        ASSERT_GT(OpenAndWait(*ctrl, dir / "good.pdf"), 0);
        EXPECT_EQ(OpenAndWait(*ctrl, file), 0) << file;
        EXPECT_EQ(ctrl->GetPageCount(), 0) << file;
        EXPECT_LT(ctrl->GetCurrentPage(), 1) << file;
        EXPECT_TRUE(ctrl->VisiblePages().empty());
        ctrl->NextPage();
        QApplication::processEvents();
    }
    // A truncated file either opens what PDFium can repair or nothing; it never hangs.
    OpenAndWait(*ctrl, dir / "truncated.pdf");
    for (int i = 0; i < ctrl->GetPageCount(); ++i) ctrl->NextPage();
    EXPECT_TRUE(WaitFor([&] { return ctrl->PendingRenders() == 0; }, 10s, true));
}

TEST_F(PdfCtrlTest, ColoursBlendWithThePaper) {
    Open(2);
    ctrl->SetSinglePage(true);
    ShowAndWaitRendered();
    using readertest::kSquareSide;
    using readertest::kSquareX;
    using readertest::kSquareY;
    const double paperX = 200, paperY = 300, inkX = kSquareX + kSquareSide / 2,
                 inkY = kSquareY + kSquareSide / 2;
    EXPECT_EQ(QColor(PixelAtPagePoint(1, paperX, paperY)), QColor(Qt::white));
    EXPECT_EQ(QColor(PixelAtPagePoint(1, inkX, inkY)), QColor(Qt::black));
    EXPECT_EQ(QColor(ctrl->grab().toImage().pixel(1, 1)), QColor(0x80, 0x80, 0x80));

    ctrl->SetPageColor(0x0080FFFF);        // RGB(255,255,128): a light yellow
    ctrl->SetBackgroundColor(0x00FF0000);  // blue
    EXPECT_EQ(QColor(PixelAtPagePoint(1, paperX, paperY)), QColor(255, 255, 128));
    EXPECT_EQ(QColor(PixelAtPagePoint(1, inkX, inkY)), QColor(Qt::black)) << "ink stays readable";
    EXPECT_EQ(QColor(ctrl->grab().toImage().pixel(1, 1)), QColor(0, 0, 255));

    ctrl->RestoreDefaultColors();
    EXPECT_EQ(QColor(PixelAtPagePoint(1, paperX, paperY)), QColor(Qt::white));
    EXPECT_EQ(QColor(ctrl->grab().toImage().pixel(1, 1)), QColor(0x80, 0x80, 0x80));
}

TEST_F(PdfCtrlTest, ZoomModesAndCacheReset) {
    Open(4);
    ctrl->SetSinglePage(true);
    ShowAndWaitRendered();
    // Fit page: the whole A5 page fits the 400-pixel height.
    QRect r = ctrl->PageRectInView(1);
    EXPECT_NEAR(r.height(), 400 - 16, 1);
    EXPECT_GT(ctrl->CachedPages(), 0);

    ctrl->SetZoom(CPdfCtrl::kFitWidth);
    EXPECT_EQ(ctrl->CachedPages(), 0) << "a new zoom clears the cache";
    r = ctrl->PageRectInView(1);
    EXPECT_NEAR(r.width(), 600 - 16, 1);

    ctrl->SetZoom(100);
    r = ctrl->PageRectInView(1);
    EXPECT_NEAR(r.width(), 420.0 * ctrl->logicalDpiX() / 72, 1);
    ctrl->SetZoom(200);
    EXPECT_NEAR(ctrl->PageRectInView(1).width(), 2 * r.width(), 2);
    ShowAndWaitRendered();

    // Two pages side by side at fit page: both fit the height, together the width.
    ctrl->SetSinglePage(false);
    ctrl->SetZoom(CPdfCtrl::kFitPage);
    ctrl->GoToPage(2);
    const QRect left = ctrl->PageRectInView(2), right = ctrl->PageRectInView(3);
    EXPECT_LT(left.right(), right.left());
    EXPECT_EQ(left.top(), right.top());
    EXPECT_LE(right.right(), 600);
    EXPECT_LE(left.height(), 400 - 16);
}

TEST_F(PdfCtrlTest, ContinuousScrollMovesTheCurrentPage) {
    Open(10);
    ctrl->SetSinglePage(true);
    ctrl->SetContinuous(true);
    ctrl->SetZoom(CPdfCtrl::kFitWidth);  // taller than the window: several steps a page
    ctrl->show();
    EXPECT_EQ(ctrl->GetCurrentPage(), 1);
    const int pageHeight = ctrl->PageRectInView(1).height() + 8;
    const int steps = pageHeight / ctrl->ScrollStepPixels() + 1;
    for (int i = 0; i < steps; ++i) ctrl->ScrollStep(false);
    EXPECT_EQ(ctrl->ScrollY(), steps * ctrl->ScrollStepPixels());
    EXPECT_EQ(ctrl->GetCurrentPage(), 2);
    for (int i = 0; i < steps; ++i) ctrl->ScrollStep(true);
    EXPECT_EQ(ctrl->ScrollY(), 0);
    EXPECT_EQ(ctrl->GetCurrentPage(), 1);

    ctrl->GoToPage(6);
    EXPECT_EQ(ctrl->GetCurrentPage(), 6);
    EXPECT_EQ(ctrl->VisiblePages().front(), 6);
    ctrl->NextPage();
    EXPECT_EQ(ctrl->GetCurrentPage(), 7);
    ctrl->LastPage();
    EXPECT_EQ(ctrl->GetCurrentPage(), 10);
    for (int i = 0; i < 1000; ++i) ctrl->ScrollStep(false);
    EXPECT_EQ(ctrl->GetCurrentPage(), 10) << "the end of the document is the last page";
    // Several pages visible when zoomed out, all rendered in visible order.
    ctrl->SetZoom(25);
    ctrl->FirstPage();
    EXPECT_GT(ctrl->VisiblePages().size(), 1u);
    ShowAndWaitRendered();
}

// "needle" is on page 2 once and on page 5 twice.
TEST_F(PdfCtrlTest, SearchFindsNextHitAndWraps) {
    Open(6, [](int n) {
        if (n == 2) return std::string("a needle here");
        if (n == 5) return std::string("Needle and NEEDLE");
        return std::string("hay hay hay");
    });
    ctrl->SetSinglePage(true);
    ctrl->show();
    std::vector<bool> finished;
    QObject::connect(ctrl.get(), &CPdfCtrl::SearchFinished, [&](bool found) { finished.push_back(found); });
    auto find = [&](const char* text) {
        finished.clear();
        ctrl->FindInDocument(text);
        EXPECT_TRUE(WaitFor([&] { return !finished.empty(); }, 10s, true));
        return std::make_pair(ctrl->HitPage(), ctrl->HitIndex());
    };
    const auto first = find("needle");
    EXPECT_EQ(first.first, 2);
    EXPECT_EQ(ctrl->GetCurrentPage(), 2) << "the first hit is shown";
    // The hit is highlighted where the word is: an orange tint over the paper.
    const QRect hitRect = ctrl->HitRectInView();
    ASSERT_FALSE(hitRect.isEmpty());
    EXPECT_TRUE(ctrl->PageRectInView(2).contains(hitRect));
    const QImage shot = ctrl->grab().toImage();
    int tinted = 0;
    for (int y = hitRect.top(); y <= hitRect.bottom(); ++y) {
        for (int x = hitRect.left(); x <= hitRect.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 200 && c.red() - c.blue() > 60) ++tinted;
        }
    }
    EXPECT_GT(tinted, hitRect.width() * hitRect.height() / 6);
    EXPECT_EQ(QColor(shot.pixel(hitRect.left() - 30, hitRect.center().y())), QColor(Qt::white))
        << "the paper beside it is not tinted";
    const auto second = find(nullptr);
    EXPECT_EQ(second.first, 5);
    const auto third = find(nullptr);
    EXPECT_EQ(third.first, 5);
    EXPECT_GT(third.second, second.second);
    EXPECT_EQ(find(nullptr), first) << "wraps at the end";
    EXPECT_EQ(ctrl->GetCurrentPage(), 2);

    find("needlf");
    EXPECT_FALSE(finished.front());
    EXPECT_EQ(ctrl->HitPage(), 0);
    // A new search starts from the current page.
    ctrl->GoToPage(3);
    EXPECT_EQ(find("NEEDLE").first, 5);
}

TEST_F(PdfCtrlTest, SearchTakesOnePagePerTurn) {
    Open(40, [](int n) { return n == 40 ? std::string("needle") : std::string("hay"); });
    ctrl->FindInDocument("needle");
    EXPECT_TRUE(ctrl->SearchBusy()) << "nothing is searched inside the call";
    QApplication::processEvents();
    EXPECT_TRUE(ctrl->SearchBusy());
    ASSERT_TRUE(WaitFor([&] { return !ctrl->SearchBusy(); }, 10s, true));
    EXPECT_EQ(ctrl->HitPage(), 40);
}

TEST_F(PdfCtrlTest, HiddenViewRendersNothingUntilShown) {
    Open(6);
    for (int i = 0; i < 3; ++i) ctrl->NextPage();
    WaitFor([] { return false; }, 200ms, true);
    EXPECT_EQ(ctrl->CachedPages(), 0);
    EXPECT_EQ(ctrl->PendingRenders(), 0);
    ShowAndWaitRendered();
    EXPECT_TRUE(ctrl->IsPageRendered(ctrl->GetCurrentPage()));
}

TEST_F(PdfCtrlTest, CacheStaysWithinBudget) {
    Open(30);
    ctrl->SetSinglePage(true);
    ShowAndWaitRendered();
    const std::size_t page = ctrl->CacheBytes() / std::max(1, ctrl->CachedPages());
    ctrl->SetCacheBudget(3 * page);
    for (int i = 0; i < 12; ++i) {
        ctrl->NextPage();
        ShowAndWaitRendered();
        ASSERT_TRUE(WaitFor([&] { return ctrl->PendingRenders() == 0; }, 10s, true));
        EXPECT_LE(ctrl->CacheBytes(), 3 * page);
    }
    // The next page was rendered ahead, so the turn needs no render.
    EXPECT_TRUE(ctrl->IsPageRendered(ctrl->GetCurrentPage() + 1));
}

// Turns the n-th page object (0-based) of a PDF written by QPdfWriter into an array,
// keeping every byte offset: PDFium still counts the page but cannot load it.
void BreakPageObject(const std::string& path, int n) {
    std::string pdf = testsupport::ReadFile(path);
    std::size_t at = 0;
    for (int i = 0; i <= n; ++i) at = pdf.find("<<\n/Type /Page\n", at + 1);
    ASSERT_NE(at, std::string::npos);
    pdf.replace(at, 2, "[[");
    testsupport::WriteFile(path, pdf);
}

TEST_F(PdfCtrlTest, PageThatFailsToRenderIsBlankPaper) {
    path = dir / "broken.pdf";
    readertest::MakePdf(path, 3);
    BreakPageObject(path, 1);
    ASSERT_EQ(OpenAndWait(*ctrl, path), 3);
    ctrl->SetSinglePage(true);
    ctrl->GoToPage(2);
    ShowAndWaitRendered();
    using readertest::kSquareSide;
    using readertest::kSquareX;
    using readertest::kSquareY;
    const double inkX = kSquareX + kSquareSide / 2, inkY = kSquareY + kSquareSide / 2;
    EXPECT_EQ(QColor(PixelAtPagePoint(2, inkX, inkY)), QColor(Qt::white));
    ctrl->SetPageColor(0x00C0FFFF);
    EXPECT_EQ(QColor(PixelAtPagePoint(2, inkX, inkY)), QColor(255, 255, 192));
    ctrl->NextPage();
    ShowAndWaitRendered();
    EXPECT_EQ(QColor(PixelAtPagePoint(3, inkX, inkY)), QColor(Qt::black)) << "the pages around it render";
    ctrl->FirstPage();  // a search walks over the broken page to the next one
    EXPECT_TRUE(ctrl->FindInDocument("Page 3"));
    ASSERT_TRUE(WaitFor([&] { return !ctrl->SearchBusy(); }, 10s, true));
    EXPECT_EQ(ctrl->HitPage(), 3);
}

// The file is read in the background: until then the view is empty; only the file asked
// for last is told, and one closed while being read never shows up.
TEST_F(PdfCtrlTest, OpensInTheBackgroundAndTellsThePageCount) {
    readertest::MakePdf(dir / "a.pdf", 3);
    readertest::MakePdf(dir / "b.pdf", 5);
    std::vector<int> opened;
    QObject::connect(ctrl.get(), &CPdfCtrl::DocumentOpened, [&](int pages) { opened.push_back(pages); });
    ctrl->show();
    ctrl->OpenDocument(dir / "a.pdf");
    EXPECT_TRUE(ctrl->IsLoading());
    EXPECT_EQ(ctrl->GetPageCount(), 0);
    EXPECT_EQ(ctrl->GetCurrentPage(), 0);
    ctrl->NextPage();  // acts on no document
    EXPECT_EQ(OpenAndWait(*ctrl, dir / "b.pdf"), 5);
    EXPECT_EQ(opened, std::vector<int>{5});
    EXPECT_EQ(ctrl->GetCurrentPage(), 1);

    ctrl->OpenDocument(dir / "a.pdf");
    ctrl->CloseDocument();
    EXPECT_FALSE(ctrl->IsLoading());
    EXPECT_EQ(OpenAndWait(*ctrl, dir / "b.pdf"), 5);
    QApplication::processEvents();
    EXPECT_EQ(opened, (std::vector<int>{5, 5}));
}

// Closing, reopening and destroying while the worker still renders.
TEST_F(PdfCtrlTest, LifecycleWhileRendering) {
    Open(120);
    ctrl->SetSinglePage(true);
    ctrl->SetContinuous(true);
    ctrl->SetZoom(300);  // large pages: each render takes a while
    ctrl->resize(1600, 1200);
    ctrl->show();
    EXPECT_TRUE(WaitFor([&] { return ctrl->PendingRenders() > 0; }, 5s, true));
    ctrl->CloseDocument();
    QApplication::processEvents();
    readertest::MakePdf(dir / "small.pdf", 2);
    ASSERT_EQ(OpenAndWait(*ctrl, dir / "small.pdf"), 2);
    ctrl->GoToPage(2);
    ShowAndWaitRendered();  // late results of the old document were dropped
    EXPECT_EQ(ctrl->GetPageCount(), 2);

    ASSERT_EQ(OpenAndWait(*ctrl, path), 120);
    ctrl->LastPage();
    QApplication::processEvents();
    ctrl->OpenDocument(dir / "small.pdf");
    ctrl.reset();  // destroyed with renders queued and a file being read
    QApplication::processEvents();
}

// The outline is read by the helper once asked for: nested entries keep their levels and
// pages; a book without one has an empty, known outline.
TEST_F(PdfCtrlTest, OutlineReadOnRequest) {
    path = dir / "outlined.pdf";
    readertest::MakeHandWrittenPdf(
        path, 8,
        {{"第一章 起点", 1, {{"1.1 小节", 2, {}}, {"1.2 小节", 3, {{"深处", 4, {}}}}}},
         {"Chapter 2", 6, {}}});
    ASSERT_EQ(OpenAndWait(*ctrl, path), 8);
    EXPECT_FALSE(ctrl->OutlineKnown()) << "read only when asked";
    ctrl->RequestOutline();
    ASSERT_TRUE(WaitFor([&] { return ctrl->OutlineKnown(); }, 10s, true));
    struct Want {
        const char* title;
        int page, level;
    };
    const Want want[] = {
        {"第一章 起点", 0, 0}, {"1.1 小节", 1, 1}, {"1.2 小节", 2, 1}, {"深处", 3, 2}, {"Chapter 2", 5, 0}};
    ASSERT_EQ(ctrl->Outline().size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(ctrl->Outline()[i].title, QString::fromUtf8(want[i].title)) << i;
        EXPECT_EQ(ctrl->Outline()[i].page, want[i].page) << i;
        EXPECT_EQ(ctrl->Outline()[i].level, want[i].level) << i;
    }
    Open(3);  // QPdfWriter writes no outline
    ctrl->RequestOutline();
    ASSERT_TRUE(WaitFor([&] { return ctrl->OutlineKnown(); }, 10s, true));
    EXPECT_TRUE(ctrl->Outline().empty());
}

// A drag over a line of Chinese selects exactly its characters, and they are copied as such.
TEST_F(PdfCtrlTest, DragSelectsAndCopiesChineseText) {
    const std::string line = "悦卷阅读器：读书，选字，复制。";
    path = dir / "cjk.pdf";
    readertest::MakeHandWrittenPdf(path, 2, {}, [&](int n) { return n == 1 ? line : std::string(); });
    ASSERT_EQ(OpenAndWait(*ctrl, path), 2);
    ctrl->SetSinglePage(true);
    ShowAndWaitRendered();
    const QRect r = ctrl->PageRectInView(1);
    const double s = r.width() / readertest::kA5Width;
    const int chars = static_cast<int>(QString::fromUtf8(line.c_str()).size());
    auto at = [&](double px, double py) {
        return QPoint(r.x() + static_cast<int>(px * s), r.y() + static_cast<int>(py * s));
    };
    const double middle = readertest::kCjkBaseline - readertest::kCjkSize / 3.0;
    const QPoint from = at(readertest::kCjkX + 2, middle);
    // Past the end of the line, as a hand dragging to the end of it goes.
    const QPoint to = at(readertest::kCjkX + readertest::kCjkSize * chars + 20, middle);
    auto mouse = [&](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        QMouseEvent e(type, pos, ctrl->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(ctrl.get(), &e);
    };
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    EXPECT_TRUE(ctrl->IsSelectingText());
    mouse(QEvent::MouseMove, to, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    EXPECT_FALSE(ctrl->IsSelectingText());
    ASSERT_TRUE(WaitFor([&] { return ctrl->HasSelection(); }, 10s, true));
    EXPECT_EQ(ctrl->Selection().text, QString::fromUtf8(line.c_str()));
    EXPECT_EQ(ctrl->Selection().page, 0);
    QApplication::clipboard()->clear();
    EXPECT_TRUE(ctrl->CopySelection());
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(line.c_str()));

    // The selection is shown: a blue tint over the line, none below it.
    QApplication::processEvents();
    const QImage shot = ctrl->grab().toImage();
    auto tinted = [&](QPoint p) {
        const QColor c = shot.pixelColor(p);
        return c.blue() > c.red() + 40;
    };
    int blue = 0;
    const int end = at(readertest::kCjkX + readertest::kCjkSize * chars, middle).x();
    for (int x = from.x(); x <= end; x += 3) blue += tinted(QPoint(x, from.y() - 2)) ? 1 : 0;
    EXPECT_GT(blue, (end - from.x()) / 6);
    EXPECT_FALSE(tinted(at(readertest::kCjkX + 8, 200)));

    // A plain click clears it; a click is not a drag.
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    EXPECT_FALSE(ctrl->HasSelection());
    mouse(QEvent::MouseButtonRelease, from, Qt::NoButton);
    EXPECT_FALSE(ctrl->IsSelectingText());
    EXPECT_FALSE(ctrl->CopySelection());
}

// Small pictures of the pages ahead are rendered after the page itself; a jump to one of
// them shows it at once, scaled up, until the page's own image lands.
TEST_F(PdfCtrlTest, PreviewsAheadStandInUntilThePageArrives) {
    Open(30);
    ctrl->SetSinglePage(true);
    ShowAndWaitRendered();
    ASSERT_TRUE(WaitFor([&] { return ctrl->PendingRenders() == 0; }, 10s, true));
    for (int page = 2; page <= 4; ++page) EXPECT_FALSE(ctrl->Preview(page).isNull()) << page;
    EXPECT_FALSE(ctrl->IsPageRendered(4));
    const QSize preview = ctrl->Preview(4).size();
    EXPECT_EQ(preview.height(), CPdfCtrl::kPreviewHeight);

    ctrl->GoToPage(4);
    EXPECT_EQ(ctrl->ShownImageSize(4), preview) << "the preview stands in";
    using readertest::kSquareSide;
    using readertest::kSquareX;
    using readertest::kSquareY;
    EXPECT_LT(qGray(PixelAtPagePoint(4, kSquareX + kSquareSide / 2, kSquareY + kSquareSide / 2)), 60)
        << "something of the page is on screen before it is rendered";
    ShowAndWaitRendered();
    EXPECT_GT(ctrl->ShownImageSize(4).height(), preview.height());

    // Previews go far ahead in the direction of reading: backwards from the last page.
    path = dir / "long.pdf";
    readertest::MakePdf(path, 150);
    ctrl->OpenDocument(path, 150);
    ASSERT_TRUE(WaitFor([&] { return !ctrl->IsLoading(); }, 10s, true));
    EXPECT_EQ(ctrl->GetCurrentPage(), 150) << "opened where asked";
    ctrl->PreviousPage();
    QApplication::processEvents();  // the view queues its renders
    ASSERT_TRUE(WaitFor([&] { return ctrl->PendingRenders() == 0; }, 60s, true));
    EXPECT_FALSE(ctrl->Preview(60).isNull());
    EXPECT_TRUE(ctrl->Preview(20).isNull());

    // Off, the view shows nothing but rendered pages.
    ctrl->SetPreviewsEnabled(false);
    EXPECT_EQ(ctrl->CachedPreviews(), 0);
    ctrl->GoToPage(100);
    EXPECT_EQ(ctrl->ShownImageSize(100), QSize());

    // On again, a page that has its own image still gets its thumbnail.
    ShowAndWaitRendered();
    ctrl->SetPreviewsEnabled(true);
    ctrl->SetThumbnailRange(100, 100);
    QApplication::processEvents();
    ASSERT_TRUE(WaitFor([&] { return ctrl->PendingRenders() == 0; }, 60s, true));
    EXPECT_FALSE(ctrl->Preview(100).isNull());
}

// Thumbnails never hold up the view. With the helper process they are rendered there,
// beside the view's own renders: a jump far away lands its page while most of them still
// wait. Without it they come after what the view needs: at most one of them finishes
// first (the one being rendered when the jump came).
TEST_F(PdfCtrlTest, ThumbnailsNeverHoldUpTheView) {
    for (const bool helper : {true, false}) {
        SCOPED_TRACE(helper ? "helper" : "worker");
        ctrl = std::make_unique<CPdfCtrl>();
        ctrl->resize(600, 400);
        ctrl->SetHelperEnabled(helper);
        Open(400);
        ctrl->SetSinglePage(true);
        ShowAndWaitRendered();
        // The helper opens the book once the first spread is on screen.
        ASSERT_TRUE(
            WaitFor([&] { return ctrl->PendingRenders() == 0 && ctrl->HelperReady() == helper; }, 60s, true));
        std::vector<int> previews;  // of thumbnails only
        bool shown = false;
        // Counted against the page's own render landing, not its paint: a busy window paints
        // late, and the thumbnails rendered after the page land before that paint.
        int previewsBeforePage = 0;
        QObject::connect(ctrl.get(), &CPdfCtrl::PreviewReady, [&](int page) {
            if (page < 260) return;
            previews.push_back(page);
            if (!ctrl->IsPageRendered(150)) ++previewsBeforePage;
        });
        QObject::connect(ctrl.get(), &CPdfCtrl::PageShown, [&](int page) {
            if (page == 150) shown = true;
        });
        ctrl->SetThumbnailRange(260, 400);  // far from what the view reads ahead
        QApplication::processEvents();      // the thumbnails start
        ASSERT_TRUE(WaitFor([&] { return !previews.empty(); }, 20s, true));
        previews.clear();
        previewsBeforePage = 0;
        ctrl->GoToPage(150);
        ASSERT_TRUE(WaitFor([&] { return shown; }, 20s, true));
        EXPECT_LE(previewsBeforePage, helper ? 70 : 1);
        ASSERT_TRUE(WaitFor([&] { return ctrl->PendingRenders() == 0; }, 120s, true));
        for (int page : {260, 330, 400}) EXPECT_FALSE(ctrl->Preview(page).isNull()) << page;
    }
}
// Sets the helper program for one test and puts back the one before.
class HelperProgram {
public:
    explicit HelperProgram(const std::string& path) : m_before(reader::CPdfHelperClient::Program()) {
        reader::CPdfHelperClient::SetProgram(path);
    }
    ~HelperProgram() { reader::CPdfHelperClient::SetProgram(m_before); }

private:
    std::string m_before;
};

// The outline is read by the helper process, whose PDFium has its own lock: pages turned
// to meanwhile render at once, long before a slow outline is known.
TEST_F(PdfCtrlTest, SlowOutlineNeverHoldsUpThePages) {
    path = dir / "slow-outline.pdf";
    readertest::MakeSlowOutlineBook(path);
    ASSERT_EQ(OpenAndWait(*ctrl, path), readertest::kSlowBookPages);
    ctrl->SetSinglePage(true);
    ShowAndWaitRendered();
    ASSERT_TRUE(WaitFor([&] { return ctrl->HelperReady(); }, 20s, true));
    ctrl->RequestOutline();
    QApplication::processEvents();
    for (int page : {2, 3, 4}) {
        ctrl->GoToPage(page);
        ASSERT_TRUE(WaitFor([&] { return ctrl->IsPageRendered(page); }, 20s, true)) << page;
    }
    EXPECT_FALSE(ctrl->OutlineKnown()) << "the pages waited for the outline";
    ASSERT_TRUE(WaitFor([&] { return ctrl->OutlineKnown(); }, 120s, true));
    ASSERT_EQ(ctrl->Outline().size(), readertest::kSlowBookEntries);
    EXPECT_EQ(ctrl->Outline().back().page, 4 + static_cast<int>((readertest::kSlowBookEntries - 1) % 8));
}

// Whatever becomes of the helper (missing, ending at once, killed amid the outline, or
// unable to open a book the view has open), the view renders the previews itself; the
// outline it leaves unread, for reading it here could be what ended the helper.
TEST_F(PdfCtrlTest, HelperFailuresLeaveTheReaderWorking) {
    const std::string real = reader::CPdfHelperClient::Program();
    enum class Fault { kMissing, kEndsAtOnce, kKilled, kFileGone };
    for (const Fault fault : {Fault::kMissing, Fault::kEndsAtOnce, Fault::kKilled, Fault::kFileGone}) {
        SCOPED_TRACE(static_cast<int>(fault));
        HelperProgram program(fault == Fault::kMissing      ? dir / "no-such-helper"
                              : fault == Fault::kEndsAtOnce ? "/bin/true"
                                                            : real);
        ctrl = std::make_unique<CPdfCtrl>();
        ctrl->resize(600, 400);
        ctrl->SetSinglePage(true);
        path = dir / "slow-outline.pdf";
        readertest::MakeSlowOutlineBook(path);
        ASSERT_EQ(OpenAndWait(*ctrl, path), readertest::kSlowBookPages);
        if (fault == Fault::kFileGone) std::remove(path.c_str());  // the view keeps it open
        ShowAndWaitRendered();
        ctrl->RequestOutline();
        if (fault == Fault::kKilled) {
            ASSERT_TRUE(WaitFor([&] { return ctrl->HelperReady(); }, 20s, true));
            EXPECT_EQ(qv::platform::RunAndWait("kill", {"-KILL", std::to_string(ctrl->HelperPid())}), 0);
        }
        ASSERT_TRUE(WaitFor([&] { return ctrl->OutlineKnown(); }, 120s, true));
        EXPECT_TRUE(ctrl->OutlineUnread());
        EXPECT_TRUE(ctrl->Outline().empty());
        ASSERT_TRUE(WaitFor([&] { return ctrl->PendingRenders() == 0; }, 120s, true));
        EXPECT_FALSE(ctrl->HelperReady());
        for (int page = 2; page <= readertest::kSlowBookPages; ++page)
            EXPECT_FALSE(ctrl->Preview(page).isNull()) << page;
        ctrl->GoToPage(6);
        ShowAndWaitRendered();
        if (fault == Fault::kKilled) {
            // The next book has a helper again, and its outline is read.
            path = dir / "outlined.pdf";
            readertest::MakeHandWrittenPdf(path, 3, {{"第一章", 2, {}}});
            ASSERT_EQ(OpenAndWait(*ctrl, path), 3);
            ShowAndWaitRendered();
            EXPECT_TRUE(WaitFor([&] { return ctrl->HelperReady(); }, 20s, true));
            ctrl->RequestOutline();
            ASSERT_TRUE(WaitFor([&] { return ctrl->OutlineKnown(); }, 20s, true));
            EXPECT_FALSE(ctrl->OutlineUnread());
            EXPECT_EQ(ctrl->Outline().size(), 1u);
        }
    }
}

}  // namespace
