#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QWheelEvent>

#include "PdfMaker.h"
#include "TestSupport.h"
#include "library/Library.h"
#include "reader/OpeningPictures.h"
#include "reader/PdfCtrl.h"
#include "reader/ReadWindowDlg.h"
#include "reader/ReaderIds.h"
#include "reader/ReadingPlaces.h"
#include "reader/SetIntervalDlg.h"
#include "reader/SidePanel.h"
#include "ui/DialogTemplate.h"
#include "ui/KXEdit.h"
#include "ui/SkinScrollBar.h"
#include "util/ResultCodes.h"
#include "xml/XmlDocument.h"

using namespace std::chrono_literals;
using testsupport::TempDir;
using testsupport::WaitFor;

namespace {

// The reader with the system choosers and menus replaced by what the test asks for.
class TestReader : public CReadWindowDlg {
public:
    std::string fileToOpen;
    std::uint32_t colorToChoose = 0;
    bool colorChosen = true;
    std::vector<int> menusShown;

protected:
    bool PickColor(std::uint32_t& c) override {
        c = colorToChoose;
        return colorChosen;
    }
    std::string ChooseOpenFile() override { return fileToOpen; }
    int ShowMenu(int id) override {
        menusShown.push_back(id);
        return 0;
    }

public:
    // Events the reader was asked to look at for a widget that is not its own.
    int foreignEvents = 0;
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || (w != this && !isAncestorOf(w))) ++foreignEvents;
        return CReadWindowDlg::eventFilter(watched, e);
    }
};

class ReadWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        book = dir / "book.pdf";
        readertest::MakePdf(book, 9, [](int n) {
            if (n == 3) return std::string("a needle here");
            if (n == 7) return std::string("needle again");
            return std::string("hay");
        });
        shelfBook = dir / "shelf.pdf";
        readertest::MakePdf(shelfBook, 5);
        libraryPath = dir / "download.xml";
        testsupport::WriteFile(
            libraryPath,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<DL><list></list><fl>"
            "<f id=\"B7\" bookName=\"Shelf\" type=\"小说传记\" file=\"" +
                shelfBook + "\" bookmark=\"4\" pn=\"0\" /></fl></DL>\r\n");
        library.Close();
        ASSERT_EQ(library.Open(libraryPath).status, LibraryOpenStatus::kLoaded);
        reader = std::make_unique<TestReader>();
        reader->SetLibrary(library);
        reader->Create(nullptr);
        reader->resize(1000, 600);
        reader->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        reader.reset();
        library.Close();
    }

    std::string Text(int id) { return reader->GetDlgItemString(id); }
    int Page() { return reader->PdfCtrl()->GetCurrentPage(); }
    void Click(QWidget* w, QPoint pos) {
        QMouseEvent press(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
    bool Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        w->setFocus();
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(w, &press);
        return press.isAccepted();
    }
    void Wheel(int delta) { reader->SendMsg(kMsgReaderWheel, static_cast<std::uint16_t>(delta), 0); }
    std::string LibraryText() { return testsupport::ReadFile(libraryPath); }
    // OpenBook, then the wait until the view has read the file.
    void OpenAndWait(const std::string& path, const std::string& id) {
        reader->OpenBook(path, id);
        ASSERT_TRUE(WaitFor([&] { return !reader->PdfCtrl()->IsLoading(); }, 10s, true));
    }

    TempDir dir;
    std::string book, shelfBook, libraryPath;
    CLibrary library;  // as start-up hands it to the reader
    std::unique_ptr<TestReader> reader;
};

TEST_F(ReadWindowTest, NoFileShowsZeroAndStillDrivesTheView) {
    EXPECT_EQ(Text(IDC_PAGE_BOX), "0");
    EXPECT_EQ(Text(IDC_TOTAL), " ");
    EXPECT_FALSE(reader->ScrollBar()->isEnabled());
    for (int id : {IDC_PREV, IDC_NEXT, ID_FIRST_PAGE, ID_LAST_PAGE, ID_GOTO_BOOKMARK, ID_INSERT_BOOKMARK})
        reader->SendCommand(id);
    Key(reader->GetDlgItem(IDC_SEARCH_BOX), Qt::Key_Right);
    Click(reader->PdfCtrl(), QPoint(5, 5));
    EXPECT_EQ(Text(IDC_PAGE_BOX), "0");
    EXPECT_EQ(Text(IDC_TOTAL), " ");
    EXPECT_EQ(LibraryText().find("bmList"), std::string::npos) << "no document, no bookmark";

    OpenAndWait(dir / "missing.pdf", "");
    EXPECT_EQ(reader->m_filePath, "");
}

TEST_F(ReadWindowTest, OpenCloseAndPageInfo) {
    // The file is read in the background: the page count shows once it is known.
    reader->OpenBook(book, "");
    EXPECT_EQ(Text(IDC_TOTAL), " ");
    ASSERT_TRUE(WaitFor([&] { return Text(IDC_TOTAL) == "/ 9"; }, 10s, true));
    EXPECT_EQ(reader->m_filePath, book);
    EXPECT_EQ(reader->m_bookId, "");
    EXPECT_EQ(Text(IDC_PAGE_BOX), "1");
    EXPECT_EQ(Text(IDC_TOTAL), "/ 9");
    EXPECT_TRUE(reader->ScrollBar()->isEnabled());
    EXPECT_EQ(reader->ScrollBar()->maximum(), 9);
    EXPECT_EQ(reader->ScrollBar()->value(), 1);
    EXPECT_FALSE(reader->PdfCtrl()->IsSinglePage()) << "two pages side by side at first";

    reader->SendCommand(IDC_NEXT);  // next spread: 2|3
    EXPECT_EQ(Text(IDC_PAGE_BOX), "2");
    EXPECT_EQ(reader->ScrollBar()->value(), 2);
    OpenAndWait(dir / "missing.pdf", "");
    EXPECT_EQ(reader->m_filePath, book) << "a missing file leaves the open one";

    reader->CloseIfOpen(dir / "BOOK.pdf");
    EXPECT_EQ(reader->m_filePath, book) << "paths compare exactly";
    reader->CloseIfOpen(book);
    EXPECT_EQ(reader->m_filePath, "");
    EXPECT_EQ(Text(IDC_PAGE_BOX), "0");
    EXPECT_EQ(Text(IDC_TOTAL), " ");
    EXPECT_FALSE(reader->ScrollBar()->isEnabled());
    EXPECT_FALSE(reader->PdfCtrl()->isVisible());

    // Bad files show nothing and the page box says 0.
    testsupport::WriteFile(dir / "bad.pdf", "not a pdf");
    testsupport::WriteFile(dir / "empty.pdf", "");
    for (const std::string& bad : {dir / "bad.pdf", dir / "empty.pdf"}) {
        OpenAndWait(bad, "");
        EXPECT_EQ(Text(IDC_PAGE_BOX), "0") << bad;
        EXPECT_FALSE(reader->ScrollBar()->isEnabled());
    }
    reader->SendCommand(IDC_OPEN);  // Open with the chooser cancelled
    reader->fileToOpen = book;
    reader->SendCommand(IDC_OPEN);
    EXPECT_EQ(reader->m_filePath, book);
    reader->SendCommand(IDC_CLOSE);
    EXPECT_EQ(reader->m_filePath, "");
}

TEST_F(ReadWindowTest, ResizingPlacesViewScrollBarAndFileButtons) {
    // The reader's place in a 1280-pixel main window: the whole toolbar fits.
    const int width = 1276;
    reader->resize(width, 500);
    QApplication::processEvents();
    const int s = reader->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(reader->PdfCtrl()->geometry(), QRect(1, 31, width - s - 2, 500 - 25));
    EXPECT_EQ(reader->ScrollBar()->geometry(), QRect(width - s, 31, s, 500 - 25));
    QWidget* close = reader->GetDlgItem(IDC_CLOSE);
    QWidget* open = reader->GetDlgItem(IDC_OPEN);
    EXPECT_EQ(close->geometry().right() + 1, width - s);
    EXPECT_EQ(open->geometry().right() + 1, close->x());
    EXPECT_EQ(reader->GetDlgItem(IDC_PREV)->pos(), QPoint(DuToPxX(303), 0)) << "the rest stays put";
    EXPECT_EQ(reader->GetDlgItem(IDC_SINGLE)->pos(), QPoint(DuToPxX(3), 0));
}

// However narrow the reader (down to its place in the smallest main window), the toolbar's
// controls never overlap and stay inside it; the least used go first, and the page
// buttons, the page box and close always stay. Wider again, everything comes back.
TEST_F(ReadWindowTest, ToolbarFitsNarrowReaders) {
    const int s = reader->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Least used first, as the reader drops them.
    const std::vector<std::vector<int>> dropOrder = {
        {IDC_COLOR},      {IDC_PAGES},      {IDC_CONTINUOUS},
        {IDC_ZOOM},       {IDC_SEARCH},     {IDC_SINGLE, IDC_DOUBLE},
        {IDC_FULLSCREEN}, {IDC_SEARCH_BOX}, {IDC_CONTENTS},
        {IDC_TOTAL},      {IDC_OPEN}};
    const int kept[] = {IDC_PREV, IDC_NEXT, IDC_PAGE_BOX, IDC_CLOSE};
    for (int width : {1276, 1000, 800, 640, 500, 396}) {
        SCOPED_TRACE(width);
        reader->resize(width, 400);
        QApplication::processEvents();
        std::vector<QWidget*> shown;
        for (int id : {IDC_SINGLE, IDC_DOUBLE, IDC_CONTINUOUS, IDC_ZOOM, IDC_PAGES, IDC_COLOR, IDC_PREV,
                       IDC_NEXT, IDC_PAGE_BOX, IDC_TOTAL, IDC_SEARCH_BOX, IDC_SEARCH, IDC_CONTENTS,
                       IDC_FULLSCREEN, IDC_OPEN, IDC_CLOSE}) {
            QWidget* w = reader->GetDlgItem(id);
            ASSERT_NE(w, nullptr) << id;
            if (!w->isVisibleTo(reader.get())) continue;
            EXPECT_GE(w->x(), 0) << id;
            EXPECT_LE(w->geometry().right(), width - s) << id;
            for (QWidget* other : shown) {
                EXPECT_FALSE(w->geometry().intersects(other->geometry())) << id << " overlaps another";
            }
            shown.push_back(w);
        }
        for (int id : kept) EXPECT_TRUE(reader->GetDlgItem(id)->isVisibleTo(reader.get())) << id;
        // A control is gone only when all less used ones are.
        bool lessUsedGone = true;
        for (const std::vector<int>& group : dropOrder) {
            const bool gone = !reader->GetDlgItem(group.front())->isVisibleTo(reader.get());
            for (int id : group) EXPECT_EQ(!reader->GetDlgItem(id)->isVisibleTo(reader.get()), gone) << id;
            EXPECT_TRUE(!gone || lessUsedGone) << group.front();
            lessUsedGone = gone;
        }
        if (width == 1276) {
            EXPECT_EQ(shown.size(), 16u) << "the whole toolbar on a full-size reader";
        }
    }
    reader->resize(1276, 400);
    QApplication::processEvents();
    EXPECT_TRUE(reader->GetDlgItem(IDC_COLOR)->isVisibleTo(reader.get()));
    EXPECT_EQ(reader->GetDlgItem(IDC_PREV)->pos(), QPoint(DuToPxX(303), 0));
}

// A five-digit page number and total show whole; the search box and button after them
// keep their order and size.
TEST_F(ReadWindowTest, PageBoxesHoldFiveDigits) {
    reader->SetDlgItemString(IDC_PAGE_BOX, "12345");
    reader->SetDlgItemString(IDC_TOTAL, "/ 12345");
    auto* page = reader->GetDlgItem(IDC_PAGE_BOX);
    auto* total = reader->GetDlgItem(IDC_TOTAL);
    auto* search = reader->GetDlgItem(IDC_SEARCH_BOX);
    EXPECT_LE(page->fontMetrics().horizontalAdvance("12345") + TestReader::kPageBoxMargins, page->width());
    EXPECT_LE(total->fontMetrics().horizontalAdvance("/ 12345"), total->width());
    EXPECT_LE(page->geometry().right(), total->x());
    EXPECT_LE(total->geometry().right(), search->x());
    EXPECT_LE(search->geometry().right(), reader->GetDlgItem(IDC_SEARCH)->x());
    EXPECT_EQ(search->width(), DuToPxX(82));
}

// A reader that was never created still answers its callers.
TEST(ReadWindowDlg, UsableBeforeCreate) {
    CReadWindowDlg reader;
    reader.CloseIfOpen("");
    reader.SendMsg(kMsgReaderWheel, 120, 0);
    EXPECT_EQ(reader.GetDlgItemString(IDC_PAGE_BOX), "0");
}

// Two-page ↔ single, fit page on switching, continuous and zoom only in single-page.
TEST_F(ReadWindowTest, ViewModeRules) {
    OpenAndWait(book, "");
    CPdfCtrl* pdf = reader->PdfCtrl();
    reader->SendCommand(IDC_CONTINUOUS);
    EXPECT_FALSE(pdf->IsContinuous()) << "continuous is ignored in two-page mode";
    reader->SendCommand(ID_ZOOM_100);
    EXPECT_EQ(pdf->Zoom(), CPdfCtrl::kFitPage) << "zoom is ignored in two-page mode";
    reader->SendCommand(IDC_ZOOM);
    EXPECT_TRUE(reader->menusShown.empty());

    reader->SendCommand(IDC_SINGLE);
    EXPECT_EQ(reader->m_twoPage, 0);
    EXPECT_TRUE(pdf->IsSinglePage());
    reader->SendCommand(IDC_ZOOM);
    EXPECT_EQ(reader->menusShown, std::vector<int>{IDM_READER_ZOOM});
    const std::pair<int, double> zooms[] = {{ID_FIT_WIDTH, CPdfCtrl::kFitWidth},
                                            {ID_ZOOM_100, 100},
                                            {ID_ZOOM_125, 125},
                                            {ID_ZOOM_150, 150},
                                            {ID_ZOOM_200, 200},
                                            {ID_FIT_PAGE, CPdfCtrl::kFitPage}};
    for (auto [cmd, zoom] : zooms) {
        reader->SendCommand(cmd);
        EXPECT_EQ(pdf->Zoom(), zoom) << cmd;
    }
    reader->SendCommand(ID_ZOOM_150);
    reader->SendCommand(IDC_CONTINUOUS);
    EXPECT_EQ(reader->m_continuous, 1);
    EXPECT_TRUE(pdf->IsContinuous());
    reader->SendCommand(IDC_SINGLE);  // already single: nothing
    EXPECT_TRUE(pdf->IsContinuous());

    reader->SendCommand(IDC_DOUBLE);
    EXPECT_EQ(reader->m_twoPage, 1);
    EXPECT_EQ(reader->m_continuous, 0);
    EXPECT_FALSE(pdf->IsContinuous());
    EXPECT_FALSE(pdf->IsSinglePage());
    EXPECT_EQ(pdf->Zoom(), CPdfCtrl::kFitPage);
    reader->SendCommand(IDC_SINGLE);
    EXPECT_EQ(pdf->Zoom(), CPdfCtrl::kFitPage) << "single-page keeps fit page until the user zooms";

    // Layout, zoom and continuous carry over to the next file.
    reader->SendCommand(IDC_CONTINUOUS);
    OpenAndWait(shelfBook, "");
    EXPECT_TRUE(pdf->IsSinglePage());
    EXPECT_TRUE(pdf->IsContinuous());

    reader->SendCommand(IDC_COLOR);
    EXPECT_EQ(reader->menusShown.back(), IDM_READER_COLOR);
    reader->colorToChoose = 0x0000FF;  // red
    reader->SendCommand(ID_BACKGROUND_COLOR);
    EXPECT_EQ(pdf->BackgroundColor(), QColor(255, 0, 0));
    reader->colorToChoose = 0x00FF00;
    reader->SendCommand(ID_PAGE_COLOR);
    EXPECT_EQ(pdf->PageColor(), QColor(0, 255, 0));
    reader->colorChosen = false;
    reader->colorToChoose = 0;
    reader->SendCommand(ID_PAGE_COLOR);
    EXPECT_EQ(pdf->PageColor(), QColor(0, 255, 0)) << "a cancelled chooser changes nothing";
    reader->SendCommand(ID_DEFAULT_COLORS);
    EXPECT_EQ(pdf->PageColor(), QColor(Qt::white));
}

TEST_F(ReadWindowTest, ClicksKeysAndWheel) {
    OpenAndWait(book, "");
    CPdfCtrl* pdf = reader->PdfCtrl();
    const int half = pdf->width() / 2;
    reader->SendCommand(ID_LAST_PAGE);  // last spread 8|9
    EXPECT_EQ(Page(), 9);
    Click(pdf, QPoint(half - 5, 20));
    EXPECT_EQ(Page(), 6) << "left half goes back";
    Click(pdf, QPoint(half + 5, 20));
    EXPECT_EQ(Page(), 8) << "right half goes forward";
    EXPECT_EQ(Text(IDC_PAGE_BOX), "8");
    Click(reader.get(), QPoint(3, 3));  // outside the view: nothing
    EXPECT_EQ(Page(), 8);

    reader->SendCommand(IDC_SINGLE);
    reader->SendCommand(ID_FIRST_PAGE);
    Click(pdf, QPoint(5, 20));
    EXPECT_EQ(Page(), 2) << "single-page: every click goes forward";

    // Arrows page even while an edit has the focus, and never reach the edit.
    auto* search = reader->Item<CKXEdit>(IDC_SEARCH_BOX);
    search->setText("ab");
    search->setCursorPosition(1);
    EXPECT_TRUE(Key(search, Qt::Key_Right));
    EXPECT_EQ(search->cursorPosition(), 1);
    EXPECT_EQ(Page(), 3);
    Key(search, Qt::Key_Up);
    Key(pdf, Qt::Key_Left);
    EXPECT_EQ(Page(), 1);
    Key(pdf, Qt::Key_Down);
    EXPECT_EQ(Text(IDC_PAGE_BOX), "2");

    auto* pageBox = reader->Item<CKXEdit>(IDC_PAGE_BOX);
    const std::pair<const char*, int> jumps[] = {{"7", 7}, {"abc", 1}, {"99", 9}, {"4x", 4}};
    for (auto [text, page] : jumps) {
        pageBox->setText(text);
        Key(pageBox, Qt::Key_Return);
        EXPECT_EQ(Page(), page) << text;
    }

    // Flipping: the wheel turns pages.
    Wheel(120);
    EXPECT_EQ(Page(), 3);
    Wheel(-120);
    EXPECT_EQ(Page(), 4);
    // A turn over the page scroll bar does the same instead of moving the bar.
    QWheelEvent overBar(QPointF(2, 20), reader->ScrollBar()->mapToGlobal(QPointF(2, 20)), QPoint(),
                        QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(reader->ScrollBar(), &overBar);
    EXPECT_EQ(Page(), 5);
    EXPECT_EQ(reader->ScrollBar()->value(), 5);

    // Continuous: whole wheel steps scroll, a remainder is dropped.
    reader->SendCommand(ID_FIT_WIDTH);  // fit width: pages taller than the view
    reader->SendCommand(IDC_CONTINUOUS);
    pdf->FirstPage();
    reader->m_wheelStep = 40;
    const int step = pdf->ScrollStepPixels();
    const std::pair<int, int> wheel[] = {{-60, 1}, {-30, 0}, {-120, 3}, {30, 0}, {60, -1}, {-80, 2}};
    for (auto [delta, steps] : wheel) {
        const int before = pdf->ScrollY();
        Wheel(delta);
        EXPECT_EQ(pdf->ScrollY() - before, steps * step) << delta;
    }
    // Scrolling far enough moves the page box.
    for (int i = 0; i < 40; ++i) Wheel(-120);
    EXPECT_GT(Page(), 1);
    EXPECT_EQ(Text(IDC_PAGE_BOX), std::to_string(Page()));
    const int page = Page();
    Click(pdf, QPoint(half + 5, 20));
    EXPECT_EQ(Page(), page) << "continuous: a click does not turn";
}

// "needle" is on pages 3 and 7.
TEST_F(ReadWindowTest, SearchSameTextContinuesChangedTextStartsOver) {
    OpenAndWait(book, "");
    reader->SendCommand(IDC_SINGLE);
    CPdfCtrl* pdf = reader->PdfCtrl();
    auto* box = reader->Item<CKXEdit>(IDC_SEARCH_BOX);
    auto settle = [&] { return WaitFor([&] { return !pdf->SearchBusy(); }, 10s, true); };
    reader->SendCommand(IDC_SEARCH);
    EXPECT_EQ(reader->m_lastSearch, "") << "an empty box searches nothing";

    box->setText("needle");
    reader->SendCommand(IDC_SEARCH);
    ASSERT_TRUE(settle());
    EXPECT_EQ(pdf->HitPage(), 3);
    reader->SendCommand(IDC_SEARCH);
    ASSERT_TRUE(settle());
    EXPECT_EQ(pdf->HitPage(), 7) << "the same text finds the next hit";
    box->setText("needlE");  // one character changed: a new search from the current page
    reader->SendCommand(IDC_SEARCH);
    ASSERT_TRUE(settle());
    EXPECT_EQ(pdf->HitPage(), 7);
    EXPECT_EQ(reader->m_lastSearch, "needlE");
    Key(box, Qt::Key_Return);  // same text: on to the next hit, wrapping, and the page box follows
    ASSERT_TRUE(settle());
    EXPECT_EQ(pdf->HitPage(), 3);
    QApplication::processEvents();
    EXPECT_EQ(Text(IDC_PAGE_BOX), "3");

    reader->CloseBook();
    EXPECT_EQ(reader->m_lastSearch, "needlE") << "kept across files";
}

TEST_F(ReadWindowTest, BookmarksLiveWithTheBookOrInTheList) {
    // A file that is not on the shelf: bmList, keyed by its path.
    OpenAndWait(book, "");
    reader->SendCommand(IDC_SINGLE);
    reader->SendCommand(ID_GOTO_BOOKMARK);
    EXPECT_EQ(Page(), 1) << "no bookmark yet: nothing";
    reader->PdfCtrl()->GoToPage(3);
    reader->SendCommand(ID_INSERT_BOOKMARK);
    reader->PdfCtrl()->GoToPage(5);
    reader->SendCommand(ID_INSERT_BOOKMARK);
    EXPECT_EQ(reader->m_bookmarkPage, "5");
    std::string xml = LibraryText();
    const auto bm = xml.find("<bmList>");
    ASSERT_NE(bm, std::string::npos);
    EXPECT_GT(bm, xml.find("</fl>")) << "appended as the last child of DL";
    EXPECT_NE(xml.find("<f file=\"" + book + "\" page=\"5\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("page=\"3\""), std::string::npos) << "one entry per file";

    reader->PdfCtrl()->GoToPage(2);
    reader->CloseBook();
    OpenAndWait(book, "");
    EXPECT_EQ(Page(), 2) << "opening goes back to where the book was left, not to the bookmark";
    EXPECT_EQ(reader->m_bookmarkPage, "5");
    reader->SendCommand(ID_GOTO_BOOKMARK);
    EXPECT_EQ(Page(), 5);
    EXPECT_EQ(Text(IDC_PAGE_BOX), "5");

    // The shelf book opened through Open: found by its path, its own attribute used.
    reader->fileToOpen = shelfBook;
    reader->SendCommand(IDC_OPEN);
    EXPECT_EQ(reader->m_bookId, "B7");
    EXPECT_EQ(reader->m_bookmarkPage, "4");
    ASSERT_TRUE(WaitFor([&] { return !reader->PdfCtrl()->IsLoading(); }, 10s, true));
    reader->PdfCtrl()->GoToPage(2);
    reader->SendCommand(ID_INSERT_BOOKMARK);
    std::string value;
    library.GetBookAttribute("B7", "bookmark", value);
    EXPECT_EQ(value, "2");
    xml = LibraryText();
    EXPECT_EQ(xml.find("file=\"" + shelfBook + "\" page="), std::string::npos) << "not in bmList";
    EXPECT_NE(xml.find("bookmark=\"2\""), std::string::npos) << "saved";
}

TEST_F(ReadWindowTest, PageCountWrittenAtEveryOpenOfAShelfBook) {
    std::string pn;
    OpenAndWait(shelfBook, "B7");
    library.GetBookAttribute("B7", "pn", pn);
    EXPECT_EQ(pn, "5");
    EXPECT_NE(LibraryText().find("pn=\"5\""), std::string::npos);
    library.SetBookAttribute("B7", "pn", "0", 1);
    OpenAndWait(shelfBook, "B7");
    library.GetBookAttribute("B7", "pn", pn);
    EXPECT_EQ(pn, "5");
    // A file that is not on the shelf writes nothing on the shelf.
    OpenAndWait(book, "");
    EXPECT_EQ(LibraryText().find("pn=\"9\""), std::string::npos);
}

TEST_F(ReadWindowTest, AutoTurnFromThePopup) {
    OpenAndWait(book, "");
    reader->SendCommand(IDC_SINGLE);
    CSetIntervalDlg* popup = reader->IntervalDlg();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isVisible());
    auto* check = popup->Item<QCheckBox>(IDC_INTERVAL_ON);
    auto* interval = popup->Item<CKXEdit>(IDC_INTERVAL);
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(interval->text(), "0");
    EXPECT_FALSE(interval->isEnabled());

    QWidget* pages = reader->GetDlgItem(IDC_PAGES);
    reader->move(40, 30);
    reader->SendCommand(IDC_PAGES);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->pos(), pages->mapToGlobal(QPoint(0, pages->height())));

    // Under the button again after the window has moved.
    popup->hide();
    reader->move(300, 200);
    QApplication::processEvents();
    reader->SendCommand(IDC_PAGES);
    EXPECT_EQ(popup->pos(), pages->mapToGlobal(QPoint(0, pages->height())));

    // Checked and confirmed without an interval: a page every 100 ms.
    check->click();
    EXPECT_TRUE(interval->isEnabled());
    popup->SendCommand(qv::DialogResult::Ok);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(reader->HasTimer(kAutoTurnTimer));
    ASSERT_TRUE(WaitFor([&] { return Page() >= 4; }, 5s, true));
    EXPECT_EQ(Text(IDC_PAGE_BOX), std::to_string(Page()));

    // A change not confirmed is dropped when the popup loses activation.
    reader->SendCommand(IDC_PAGES);
    interval->setText("7");
    check->click();
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(popup, &deactivate);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(interval->text(), "0");
    EXPECT_TRUE(interval->isEnabled());
    EXPECT_EQ(popup->m_seconds, 0);
    EXPECT_TRUE(reader->HasTimer(kAutoTurnTimer)) << "the timer keeps running";

    // Unchecked and confirmed: turning stops.
    reader->SendCommand(IDC_PAGES);
    check->click();
    popup->SendCommand(qv::DialogResult::Ok);
    EXPECT_FALSE(reader->HasTimer(kAutoTurnTimer));
    const int page = Page();
    WaitFor([] { return false; }, 300ms, true);
    EXPECT_EQ(Page(), page);

    // The page box keeps turning with no file open too (the view simply has nothing).
    reader->CloseBook();
    reader->SendCommand(IDC_PAGES);
    check->click();
    popup->SendCommand(qv::DialogResult::Ok);
    WaitFor([] { return false; }, 250ms, true);
    EXPECT_EQ(Text(IDC_PAGE_BOX), "0");
}

// The popup on its own, with a recorder for 0x403 and a counted prompt.
class Recorder : public CKXDialog {
public:
    Recorder() : CKXDialog(0) {}
    int confirmed = 0;
    int enabledSeen = -1, secondsSeen = -1;
    CSetIntervalDlg* popup = nullptr;

protected:
    bool OnMessage(unsigned msg, std::uintptr_t, std::intptr_t, std::intptr_t&) override {
        if (msg != kMsgIntervalConfirmed) return false;
        ++confirmed;
        enabledSeen = popup->m_enabled;
        secondsSeen = popup->m_seconds;
        return true;
    }
};

class CountingIntervalDlg : public CSetIntervalDlg {
public:
    int prompts = 0;

protected:
    void ShowIntegerPrompt() override { ++prompts; }
};

TEST(SetIntervalDlg, ConfirmSendsAndValidates) {
    Recorder owner;
    CountingIntervalDlg popup;
    owner.popup = &popup;
    auto* check = popup.Item<QCheckBox>(IDC_INTERVAL_ON);
    auto* interval = popup.Item<CKXEdit>(IDC_INTERVAL);

    popup.show();
    popup.SendCommand(qv::DialogResult::Ok);  // no notify window: stores and hides
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(owner.confirmed, 0);

    popup.m_notify = &owner;
    popup.show();
    check->click();
    interval->setText("12");
    popup.SendCommand(qv::DialogResult::Ok);
    EXPECT_EQ(owner.confirmed, 1);
    EXPECT_EQ(owner.enabledSeen, 1);
    EXPECT_EQ(owner.secondsSeen, 12) << "fields are read before the message goes";
    EXPECT_FALSE(popup.isVisible());

    // Not a whole number: prompt, keep the old interval, stay open; the owner was told.
    popup.show();
    interval->setText("");
    check->click();
    popup.SendCommand(qv::DialogResult::Ok);
    EXPECT_EQ(popup.prompts, 1);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(owner.confirmed, 2);
    EXPECT_EQ(owner.enabledSeen, 0) << "the check box is taken even so";
    EXPECT_EQ(popup.m_seconds, 12);
    interval->setText("3");
    popup.SendCommand(qv::DialogResult::Ok);
    EXPECT_EQ(popup.m_seconds, 3);
    EXPECT_FALSE(popup.isVisible());

    // Only digits can be typed.
    interval->setText("");
    QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, "-");
    QApplication::sendEvent(interval, &minus);
    EXPECT_EQ(interval->text(), "");
}

// The reader looks only at its own widgets' keys and clicks, widgets added later
// included; another window's events never pass through it.
TEST_F(ReadWindowTest, FiltersOnlyItsOwnWidgets) {
    OpenAndWait(book, "");
    QLineEdit elsewhere;
    elsewhere.show();
    Key(&elsewhere, Qt::Key_Right);
    Click(&elsewhere, QPoint(2, 2));
    EXPECT_EQ(Page(), 1);
    auto* popupEdit = reader->IntervalDlg()->findChild<QLineEdit*>();
    ASSERT_NE(popupEdit, nullptr);
    Key(popupEdit, Qt::Key_Right);
    EXPECT_EQ(Page(), 1) << "the popup is a window of its own";
    EXPECT_EQ(reader->foreignEvents, 0);

    auto* late = new QLineEdit(reader.get());
    late->show();
    Key(late, Qt::Key_Right);
    EXPECT_EQ(Page(), 2) << "a widget added later is the reader's too";
}

// Closing the reader while its view is still rendering.
TEST_F(ReadWindowTest, DestroyedWhileRendering) {
    OpenAndWait(book, "");
    reader->SendCommand(IDC_SINGLE);
    reader->SendCommand(ID_ZOOM_200);
    reader->SendCommand(IDC_CONTINUOUS);
    reader->SendCommand(IDC_PAGES);
    QApplication::processEvents();
    reader->SendCommand(IDC_NEXT);
    reader.reset();
    QApplication::processEvents();
    SUCCEED();
}

// --- contents, thumbnails, place, selection, keys, full screen ----------------------------

std::vector<readertest::OutlineNode> SampleOutline() {
    return {{"第一章 春", 2, {{"第一节", 3, {}}, {"第二节", 5, {}}}}, {"第二章 夏", 7, {{"尾声", 9, {}}}}};
}

// Clicks the middle of a tree entry as a user would.
void ClickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
    const QRect r = tree->visualItemRect(item);
    QMouseEvent press(QEvent::MouseButtonPress, r.center(), tree->viewport()->mapToGlobal(r.center()),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, r.center(), tree->viewport()->mapToGlobal(r.center()),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &release);
}

// The contents button shows the panel beside the view; the outline is a tree whose
// entries go to their pages, and the entry of the page being read is highlighted.
TEST_F(ReadWindowTest, ContentsPanelShowsTheOutline) {
    const std::string outlined = dir / "outlined.pdf";
    readertest::MakeHandWrittenPdf(outlined, 10, SampleOutline());
    OpenAndWait(outlined, "");
    CReaderSidePanel* panel = reader->SidePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible()) << "hidden at first: the classic layout";
    const QRect viewBefore = reader->PdfCtrl()->geometry();
    reader->SendCommand(IDC_CONTENTS);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(FindChildById(reader.get(), CReaderSidePanel::kPanelId), panel);
    EXPECT_GE(reader->PdfCtrl()->x(), panel->geometry().right()) << "the view moves aside";
    EXPECT_EQ(reader->PdfCtrl()->geometry().right(), viewBefore.right());

    QTreeWidget* tree = panel->Contents();
    ASSERT_TRUE(WaitFor([&] { return tree->topLevelItemCount() == 2; }, 10s, true));
    EXPECT_FALSE(panel->NoContentsLabel()->isVisible());
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QString::fromUtf8("第一章 春"));
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), QString::fromUtf8("第二节"));
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), QString::fromUtf8("尾声"));

    reader->SendCommand(IDC_SINGLE);  // single page: one page a step
    ClickItem(tree, tree->topLevelItem(0)->child(1));
    EXPECT_EQ(Page(), 5);
    EXPECT_EQ(Text(IDC_PAGE_BOX), "5");
    ClickItem(tree, tree->topLevelItem(1));
    EXPECT_EQ(Page(), 7);

    // Reading on: the entry the page belongs to is highlighted.
    const std::pair<int, const char*> current[] = {{1, nullptr},  {2, "第一章 春"}, {4, "第一节"},
                                                   {6, "第二节"}, {8, "第二章 夏"}, {10, "尾声"}};
    for (auto [page, title] : current) {
        reader->PdfCtrl()->GoToPage(page);
        Key(reader->PdfCtrl(), Qt::Key_Right);
        Key(reader->PdfCtrl(), Qt::Key_Left);
        QTreeWidgetItem* entry = tree->currentItem();
        if (!title) {
            EXPECT_EQ(panel->CurrentEntry(), nullptr) << page;
            continue;
        }
        ASSERT_NE(entry, nullptr) << page;
        EXPECT_EQ(entry->text(0), QString::fromUtf8(title)) << page;
        EXPECT_TRUE(entry->isSelected()) << page;
    }

    reader->SendCommand(IDC_CONTENTS);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(reader->PdfCtrl()->geometry(), viewBefore);
}

TEST_F(ReadWindowTest, BookWithoutOutlineSaysSo) {
    OpenAndWait(book, "");
    reader->SendCommand(IDC_CONTENTS);
    CReaderSidePanel* panel = reader->SidePanel();
    ASSERT_TRUE(WaitFor([&] { return panel->NoContentsLabel()->isVisible(); }, 10s, true));
    EXPECT_EQ(panel->NoContentsLabel()->text(), QString::fromUtf8("本书没有目录"));
    EXPECT_EQ(panel->Contents()->topLevelItemCount(), 0);

    // Another book with an outline replaces the message with its tree.
    const std::string outlined = dir / "outlined.pdf";
    readertest::MakeHandWrittenPdf(outlined, 10, SampleOutline());
    OpenAndWait(outlined, "");
    ASSERT_TRUE(WaitFor([&] { return panel->Contents()->topLevelItemCount() == 2; }, 10s, true));
    EXPECT_FALSE(panel->NoContentsLabel()->isVisible());
}

// The thumbnails tab shows pictures of the pages in view (rendered on the worker, after
// the view's own pages); a click on one goes to its page.
TEST_F(ReadWindowTest, ThumbnailsAppearAndGoToTheirPage) {
    const std::string many = dir / "many.pdf";
    readertest::MakePdf(many, 300);
    OpenAndWait(many, "");
    reader->SendCommand(IDC_SINGLE);
    reader->SendCommand(IDC_CONTENTS);
    CReaderSidePanel* panel = reader->SidePanel();
    panel->setCurrentIndex(1);
    QListView* thumbs = panel->Thumbnails();
    ASSERT_TRUE(thumbs->isVisible());
    EXPECT_EQ(thumbs->model()->rowCount(), 300);
    CPdfCtrl* pdf = reader->PdfCtrl();
    ASSERT_TRUE(WaitFor([&] { return !pdf->Preview(1).isNull() && !pdf->Preview(2).isNull(); }, 10s, true));
    // Turning pages while thumbnails render: every turn lands at once.
    for (int i = 0; i < 5; ++i) {
        reader->SendCommand(IDC_NEXT);
        EXPECT_EQ(Page(), i + 2);
    }
    ASSERT_TRUE(WaitFor([&] { return pdf->PendingRenders() == 0; }, 60s, true));
    // Only what the list shows (and a little around it) was rendered, beyond what the
    // view keeps ahead of the page.
    EXPECT_TRUE(pdf->Preview(280).isNull());
    // The icon of a rendered page is its picture: dark where the page has its square.
    const QImage icon = qvariant_cast<QImage>(thumbs->model()->index(0, 0).data(Qt::DecorationRole));
    ASSERT_FALSE(icon.isNull());
    int dark = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) dark += qGray(icon.pixel(x, y)) < 60 ? 1 : 0;
    EXPECT_GT(dark, 20);

    const QModelIndex third = thumbs->model()->index(2, 0);
    const QRect r = thumbs->visualRect(third);
    QMouseEvent press(QEvent::MouseButtonPress, r.center(), thumbs->viewport()->mapToGlobal(r.center()),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(thumbs->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, r.center(), thumbs->viewport()->mapToGlobal(r.center()),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(thumbs->viewport(), &release);
    EXPECT_EQ(Page(), 3);
    EXPECT_EQ(thumbs->currentIndex().row(), 2) << "the current page's thumbnail is highlighted";

    // Scrolling the list to its end asks for the last pages.
    thumbs->scrollToBottom();
    ASSERT_TRUE(WaitFor([&] { return !pdf->Preview(300).isNull(); }, 20s, true));
}

// Contents that arrive after the reader scrolled the thumbnails leave them where they are.
TEST_F(ReadWindowTest, LateContentsLeaveTheThumbnailsWhereTheyAre) {
    const std::string slow = dir / "slow-outline.pdf";
    readertest::MakeSlowOutlineBook(slow);
    OpenAndWait(slow, "");
    reader->SendCommand(IDC_CONTENTS);
    CReaderSidePanel* panel = reader->SidePanel();
    panel->setCurrentIndex(1);
    QListView* thumbs = panel->Thumbnails();
    ASSERT_TRUE(thumbs->isVisible());
    thumbs->scrollToBottom();
    const int bottom = thumbs->verticalScrollBar()->value();
    ASSERT_GT(bottom, 0);
    ASSERT_FALSE(reader->PdfCtrl()->OutlineKnown()) << "the outline came before the scroll";
    ASSERT_TRUE(WaitFor([&] { return reader->PdfCtrl()->OutlineKnown(); }, 120s, true));
    QApplication::processEvents();
    EXPECT_EQ(thumbs->verticalScrollBar()->value(), bottom);
}

// A book's place (page, zoom, layout) is kept when it is closed, when another is opened
// and when the reader goes (the program ends), by the book's id (so a move to another
// category keeps it) or, for other files, by path. The library file is not touched.
TEST_F(ReadWindowTest, PlaceKeptAcrossClosingMovingAndRestarting) {
    const std::string before = LibraryText();
    OpenAndWait(shelfBook, "B7");
    reader->SendCommand(IDC_SINGLE);
    reader->SendCommand(ID_ZOOM_150);     // 150%
    reader->SendCommand(IDC_CONTINUOUS);  // continuous
    reader->PdfCtrl()->GoToPage(4);
    reader->CloseBook();
    const std::string places = testsupport::ReadFile(dir / CReadingPlaces::kFileName);
    EXPECT_NE(places.find("book=\"B7\""), std::string::npos) << places;

    // A file opened by hand, in two-page layout: kept by its path.
    reader->SendCommand(IDC_DOUBLE);
    OpenAndWait(book, "");
    reader->PdfCtrl()->GoToPage(6);

    // Back to the shelf book: its own place, not the layout just used.
    OpenAndWait(shelfBook, "B7");
    CPdfCtrl* pdf = reader->PdfCtrl();
    EXPECT_EQ(Page(), 4);
    EXPECT_EQ(Text(IDC_PAGE_BOX), "4");
    EXPECT_TRUE(pdf->IsSinglePage());
    EXPECT_TRUE(pdf->IsContinuous());
    EXPECT_EQ(pdf->Zoom(), 150);
    EXPECT_EQ(reader->m_twoPage, 0);
    EXPECT_EQ(reader->m_continuous, 1);

    // The other file was stored when it was switched away from.
    OpenAndWait(book, "");
    EXPECT_EQ(Page(), 6);
    EXPECT_FALSE(pdf->IsSinglePage());
    EXPECT_FALSE(pdf->IsContinuous());
    // Opened again while open: where it was just left.
    pdf->GoToPage(3);
    OpenAndWait(book, "");
    EXPECT_EQ(Page(), 3);

    // The book moves to another category: new folder, same id.
    const std::string movedDir = dir / "古典哲学";
    ASSERT_EQ(std::system(("mkdir -p '" + movedDir + "'").c_str()), 0);
    const std::string moved = movedDir + "/shelf.pdf";
    ASSERT_EQ(std::rename(shelfBook.c_str(), moved.c_str()), 0);
    library.SetBookAttribute("B7", "file", moved, 1);
    library.SetBookAttribute("B7", "type", "古典哲学", 1);
    OpenAndWait(moved, "B7");
    EXPECT_EQ(Page(), 4);
    pdf->GoToPage(5);

    // The program ends with the book open, and starts again.
    reader.reset();
    reader = std::make_unique<TestReader>();
    reader->SetLibrary(library);
    reader->Create(nullptr);
    reader->resize(1000, 600);
    reader->show();
    reader->fileToOpen = moved;  // through Open: found on the shelf by its path
    reader->SendCommand(IDC_OPEN);
    ASSERT_TRUE(WaitFor([&] { return !reader->PdfCtrl()->IsLoading(); }, 10s, true));
    EXPECT_EQ(reader->m_bookId, "B7");
    EXPECT_EQ(Page(), 5);
    EXPECT_EQ(reader->PdfCtrl()->Zoom(), 150);
    EXPECT_TRUE(reader->PdfCtrl()->IsContinuous());

    const std::string text = LibraryText();
    EXPECT_EQ(text.find("zoom"), std::string::npos) << "places live beside the library, not in it";
    EXPECT_EQ(text.find("twoPage"), std::string::npos);
}

// Mean difference of two pictures' grey levels (0 alike .. 255).
double GreyDistance(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    }
    return sum / (static_cast<double>(a.width()) * a.height());
}

// A book opened again shows the spread it was left at at once, before PDFium has read
// the file, until its pages are drawn; also after a restart. A file changed since, a book
// never read, or one left elsewhere when the program ended, shows none.
TEST_F(ReadWindowTest, ReopenedBookShowsWhereItWasAtOnce) {
    auto waitDrawn = [&] {
        ASSERT_TRUE(WaitFor([&] { return !reader->PdfCtrl()->IsLoading(); }, 10s, true));
        ASSERT_TRUE(WaitFor([&] { return !reader->PdfCtrl()->ShowsOpeningPicture(); }, 10s, true));
        ASSERT_TRUE(WaitFor(
            [&] {
                for (int page : reader->PdfCtrl()->VisiblePages()) {
                    if (!reader->PdfCtrl()->IsPageRendered(page)) return false;
                }
                return true;
            },
            10s, true));
    };
    reader->OpenBook(shelfBook, "B7");
    EXPECT_FALSE(reader->PdfCtrl()->ShowsOpeningPicture()) << "never read: nothing to show";
    waitDrawn();
    reader->SendCommand(IDC_SINGLE);
    reader->PdfCtrl()->GoToPage(3);
    waitDrawn();
    const QImage left = reader->PdfCtrl()->grab().toImage();
    reader->CloseBook();

    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "after a restart" : "closed and opened");
        if (restart) {
            reader = std::make_unique<TestReader>();
            reader->SetLibrary(library);
            reader->Create(nullptr);
            reader->resize(1000, 600);
            reader->show();
            QApplication::processEvents();
        }
        reader->OpenBook(shelfBook, "B7");
        // Nothing has been read yet: the file is read on the worker once this returns.
        ASSERT_TRUE(reader->PdfCtrl()->IsLoading());
        ASSERT_TRUE(reader->PdfCtrl()->ShowsOpeningPicture());
        EXPECT_LT(GreyDistance(reader->PdfCtrl()->grab().toImage(), left), 4);
        waitDrawn();
        EXPECT_EQ(Page(), 3);
        EXPECT_LT(GreyDistance(reader->PdfCtrl()->grab().toImage(), left), 1) << "the page itself now";
        reader->PdfCtrl()->GoToPage(2);
        waitDrawn();
        reader->PdfCtrl()->GoToPage(3);  // closed where it was, with a fresh picture
        waitDrawn();
        reader->CloseBook();
    }

    // The program ends with the book open elsewhere: no picture of the old place is shown.
    reader->OpenBook(shelfBook, "B7");
    waitDrawn();
    reader->PdfCtrl()->GoToPage(2);
    waitDrawn();
    reader = std::make_unique<TestReader>();
    reader->SetLibrary(library);
    reader->Create(nullptr);
    reader->resize(1000, 600);
    reader->show();
    reader->OpenBook(shelfBook, "B7");
    EXPECT_FALSE(reader->PdfCtrl()->ShowsOpeningPicture());
    waitDrawn();
    EXPECT_EQ(Page(), 2);
    reader->PdfCtrl()->GoToPage(3);
    waitDrawn();
    reader->CloseBook();

    // The file changed since: its old picture is not shown.
    readertest::MakePdf(shelfBook, 6);
    reader->OpenBook(shelfBook, "B7");
    EXPECT_FALSE(reader->PdfCtrl()->ShowsOpeningPicture());
    waitDrawn();
}

// A shelf book gets the picture of its first spread before it is ever opened, made by a
// helper process; its first opening shows it while the file is read, then the pages, which
// look the same. A book with a place keeps its own picture, a file changed since shows
// none, and another layout than the one it was made for shows none.
TEST_F(ReadWindowTest, FirstOpeningShowsThePictureMadeAhead) {
    COpeningPictures pictures(dir / COpeningPictures::kFolderName);
    auto waitMade = [&] { ASSERT_TRUE(WaitFor([&] { return !reader->PreparingPictures(); }, 20s, true)); };
    auto waitDrawn = [&] {
        ASSERT_TRUE(WaitFor(
            [&] {
                CPdfCtrl* pdf = reader->PdfCtrl();
                if (pdf->IsLoading() || pdf->ShowsOpeningPicture()) return false;
                for (int page : pdf->VisiblePages()) {
                    if (!pdf->IsPageRendered(page)) return false;
                }
                return true;
            },
            10s, true));
    };
    reader->PrepareShelf();  // the shelf's one book
    waitMade();
    const QImage made = pictures.Find("B7", shelfBook);
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made.size(), reader->PdfCtrl()->size() * reader->PdfCtrl()->devicePixelRatioF());
    EXPECT_EQ(reader->PdfCtrl()->GetPageCount(), 0) << "made without opening it here";

    reader->OpenBook(shelfBook, "B7");
    ASSERT_TRUE(reader->PdfCtrl()->IsLoading());
    ASSERT_TRUE(reader->PdfCtrl()->ShowsOpeningPicture());
    EXPECT_LT(GreyDistance(reader->PdfCtrl()->grab().toImage(), made), 4);
    waitDrawn();
    EXPECT_EQ(Page(), 1);
    // JPEG's own loss only: the picture is the view's own first spread.
    EXPECT_LT(GreyDistance(reader->PdfCtrl()->grab().toImage(), made), 1.5);

    // Read to page 3 and closed: its own picture stays, whatever is asked ahead.
    reader->PdfCtrl()->GoToPage(3);
    waitDrawn();
    reader->CloseBook();
    const QImage left = pictures.Find("B7", shelfBook);
    ASSERT_FALSE(left.isNull());
    reader->PrepareFirstOpening(shelfBook, "B7");
    waitMade();
    EXPECT_EQ(pictures.Find("B7", shelfBook), left);

    // Another book, changed after its picture was made: its first opening shows none.
    reader->PrepareFirstOpening(book, "B8");
    waitMade();
    ASSERT_FALSE(pictures.Find("B8", book).isNull());
    readertest::MakePdf(book, 4);
    reader->OpenBook(book, "B8");
    EXPECT_FALSE(reader->PdfCtrl()->ShowsOpeningPicture());
    waitDrawn();
    reader->CloseBook();

    // Made for two pages side by side: a reader left in single pages shows none.
    const std::string third = dir / "third.pdf";
    readertest::MakePdf(third, 3);
    reader->PrepareFirstOpening(third, "B9");
    waitMade();
    ASSERT_FALSE(pictures.Find("B9", third).isNull());
    reader->SendCommand(IDC_SINGLE);
    reader->OpenBook(third, "B9");
    EXPECT_FALSE(reader->PdfCtrl()->ShowsOpeningPicture());
    waitDrawn();
}

TEST(ReadingPlaces, KeysFallbackAndLimit) {
    TempDir dir;
    const std::string file = dir / CReadingPlaces::kFileName;
    {
        CReadingPlaces places(file);
        EXPECT_FALSE(places.Find("", "/a.pdf"));
        ReadingPlace a;
        a.page = 7;
        a.zoom = CPdfCtrl::kFitWidth;
        a.twoPage = 0;
        EXPECT_EQ(places.Store("", "/a.pdf", a), 1);
        // Read as a file before it was on the shelf: found by path, then kept by id.
        auto found = places.Find("T1", "/a.pdf");
        ASSERT_TRUE(found);
        EXPECT_EQ(found->page, 7);
        EXPECT_EQ(found->zoom, CPdfCtrl::kFitWidth);
        EXPECT_EQ(found->twoPage, 0);
        a.page = 9;
        places.Store("T1", "/a.pdf", a);
        EXPECT_EQ(places.Find("T1", "/elsewhere/a.pdf")->page, 9);
        EXPECT_FALSE(places.Find("", "/b.pdf"));
    }
    {
        CReadingPlaces places(file);  // read back from the file
        EXPECT_EQ(places.Find("T1", "")->page, 9);
        for (int i = 0; i < CReadingPlaces::kMaxPlaces + 5; ++i)
            places.Store("", "/f" + std::to_string(i), {});
        EXPECT_FALSE(places.Find("T1", "")) << "the least recently read went first";
        EXPECT_TRUE(places.Find("", "/f5"));
        EXPECT_FALSE(places.Find("", "/f4"));
    }
    // A damaged file is read as no places and replaced by the next store.
    testsupport::WriteFile(file, "<places><p book=");
    CReadingPlaces places(file);
    EXPECT_FALSE(places.Find("T1", ""));
    testsupport::WriteFile(dir / "bad.xml",
                           "<places><p book=\"X\" page=\"-3\" zoom=\"1e9\" twoPage=\"7\"/></places>");
    CReadingPlaces odd(dir / "bad.xml");
    auto p = odd.Find("X", "");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->page, 1);
    EXPECT_EQ(p->zoom, CPdfCtrl::kFitPage);
    EXPECT_EQ(p->twoPage, 1);
}

// A drag over Chinese text selects it without turning the page; Ctrl+C and the menu over
// the selection copy exactly those characters.
TEST_F(ReadWindowTest, SelectAndCopyChineseText) {
    const std::string line = "春眠不觉晓，处处闻啼鸟。";
    const std::string cjk = dir / "cjk.pdf";
    readertest::MakeHandWrittenPdf(cjk, 4, {}, [&](int n) { return n == 2 ? line : std::string(); });
    OpenAndWait(cjk, "");
    reader->SendCommand(IDC_SINGLE);
    reader->SendCommand(IDC_NEXT);
    ASSERT_EQ(Page(), 2);
    CPdfCtrl* pdf = reader->PdfCtrl();
    const QRect r = pdf->PageRectInView(2);
    const double s = r.width() / readertest::kA5Width;
    const int chars = static_cast<int>(QString::fromUtf8(line.c_str()).size());
    const double y = readertest::kCjkBaseline - readertest::kCjkSize / 3.0;
    const QPoint from(r.x() + static_cast<int>((readertest::kCjkX + 2) * s), r.y() + static_cast<int>(y * s));
    const QPoint to(r.x() + static_cast<int>((readertest::kCjkX + readertest::kCjkSize * chars - 2) * s),
                    from.y());
    auto mouse = [&](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, pos, pdf->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(pdf, &e);
    };
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Page(), 2) << "a drag is no click";
    ASSERT_TRUE(WaitFor([&] { return pdf->HasSelection(); }, 10s, true));
    EXPECT_EQ(pdf->Selection().text, QString::fromUtf8(line.c_str()));

    QApplication::clipboard()->clear();
    EXPECT_TRUE(Key(pdf, Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(line.c_str()));

    QContextMenuEvent onText(QContextMenuEvent::Mouse, (from + to) / 2, pdf->mapToGlobal((from + to) / 2));
    QApplication::sendEvent(pdf, &onText);
    EXPECT_EQ(reader->menusShown.back(), IDM_READER_COPY);
    QApplication::clipboard()->clear();
    reader->SendCommand(ID_COPY_TEXT);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(line.c_str()));
    QContextMenuEvent elsewhere(QContextMenuEvent::Mouse, QPoint(r.center().x(), r.bottom() - 5),
                                pdf->mapToGlobal(QPoint(r.center().x(), r.bottom() - 5)));
    QApplication::sendEvent(pdf, &elsewhere);
    EXPECT_EQ(reader->menusShown.back(), IDM_READER_BOOKMARK) << "elsewhere the bookmark menu";

    // A text box's own selection is copied by the box, not replaced by the page's.
    auto* box = reader->Item<CKXEdit>(IDC_SEARCH_BOX);
    box->setText("needle");
    box->selectAll();
    QApplication::clipboard()->clear();
    Key(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "needle");

    // A plain click still turns the page, and clears the selection.
    Click(pdf, QPoint(r.center().x(), r.bottom() - 5));
    EXPECT_EQ(Page(), 3);
    EXPECT_FALSE(pdf->HasSelection());
}

TEST_F(ReadWindowTest, KeysOfAReader) {
    OpenAndWait(book, "");
    reader->SendCommand(IDC_SINGLE);
    CPdfCtrl* pdf = reader->PdfCtrl();
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int page;
    };
    const Case cases[] = {{Qt::Key_PageDown, Qt::NoModifier, 2}, {Qt::Key_Space, Qt::NoModifier, 3},
                          {Qt::Key_PageUp, Qt::NoModifier, 2},   {Qt::Key_Space, Qt::ShiftModifier, 1},
                          {Qt::Key_End, Qt::NoModifier, 9},      {Qt::Key_Home, Qt::NoModifier, 1}};
    for (const Case& c : cases) {
        EXPECT_TRUE(Key(pdf, c.key, c.mods)) << c.key;
        EXPECT_EQ(Page(), c.page) << c.key;
        EXPECT_EQ(Text(IDC_PAGE_BOX), std::to_string(c.page));
    }
    // In the search box Space, Home and End edit the text; PageDown still turns.
    auto* box = reader->Item<CKXEdit>(IDC_SEARCH_BOX);
    box->setText("ab");
    Key(box, Qt::Key_Space, Qt::NoModifier, " ");
    Key(box, Qt::Key_Home);
    EXPECT_EQ(box->text(), "ab ");
    EXPECT_EQ(box->cursorPosition(), 0);
    EXPECT_EQ(Page(), 1);
    Key(box, Qt::Key_PageDown);
    EXPECT_EQ(Page(), 2);

    // Ctrl+F goes to the search box.
    pdf->setFocus();
    EXPECT_TRUE(Key(pdf, Qt::Key_F, Qt::ControlModifier));
    EXPECT_EQ(reader->focusWidget(), box);
    EXPECT_EQ(box->selectedText(), "ab ");

    // Zoom by keys and Ctrl+wheel, in steps, in single-page layout.
    reader->SendCommand(ID_ZOOM_100);  // 100%
    Key(pdf, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(pdf->Zoom(), 125);
    Key(pdf, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(pdf->Zoom(), 150);
    Key(pdf, Qt::Key_Minus, Qt::ControlModifier);
    Key(pdf, Qt::Key_Minus, Qt::ControlModifier);
    Key(pdf, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(pdf->Zoom(), 75);
    const int page = Page();
    QWheelEvent zoomIn(QPointF(20, 20), pdf->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                       Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pdf, &zoomIn);
    EXPECT_EQ(pdf->Zoom(), 100);
    EXPECT_EQ(Page(), page) << "a zooming wheel turns no page";
    reader->SendCommand(IDC_DOUBLE);  // two pages: zoom stays fit page, as with the menu
    Key(pdf, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(pdf->Zoom(), CPdfCtrl::kFitPage);
}

// Full screen by F11 or the button; Esc (or closing the window) leaves it, and the
// reader goes back into its place in the window that held it.
TEST_F(ReadWindowTest, FullScreenEntersAndLeaves) {
    reader.reset();
    QWidget holder;
    holder.resize(1100, 700);
    reader = std::make_unique<TestReader>();
    reader->SetLibrary(library);
    reader->Create(&holder);
    reader->setGeometry(0, 40, 1000, 600);
    reader->show();
    holder.show();
    OpenAndWait(book, "");
    const QRect place = reader->geometry();

    reader->SendCommand(IDC_FULLSCREEN);
    EXPECT_TRUE(reader->IsFullScreen());
    EXPECT_TRUE(reader->isWindow());
    EXPECT_TRUE(reader->windowState() & Qt::WindowFullScreen);
    ASSERT_TRUE(WaitFor([&] { return reader->isVisible(); }, 5s, true));
    Key(reader->PdfCtrl(), Qt::Key_Right);
    EXPECT_EQ(Page(), 2) << "keys still turn pages";
    EXPECT_TRUE(Key(reader->PdfCtrl(), Qt::Key_Escape));
    EXPECT_FALSE(reader->IsFullScreen());
    EXPECT_EQ(reader->parentWidget(), &holder);
    EXPECT_FALSE(reader->isWindow());
    EXPECT_EQ(reader->geometry(), place);
    EXPECT_TRUE(reader->isVisible());
    EXPECT_FALSE(Key(reader->PdfCtrl(), Qt::Key_Escape)) << "outside full screen Esc is the window's";

    EXPECT_TRUE(Key(reader->PdfCtrl(), Qt::Key_F11));
    EXPECT_TRUE(reader->IsFullScreen());
    reader->close();  // the window manager's close
    EXPECT_FALSE(reader->IsFullScreen());
    EXPECT_EQ(reader->parentWidget(), &holder);
    EXPECT_TRUE(reader->isVisible());
    Key(reader->PdfCtrl(), Qt::Key_F11);
    Key(reader->PdfCtrl(), Qt::Key_F11);
    EXPECT_FALSE(reader->IsFullScreen());
    reader.reset();  // before the holder
}
}  // namespace
