#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QWheelEvent>

#include "PdfMaker.h"
#include "TestSupport.h"
#include "library/Library.h"
#include "reader/PdfCtrl.h"
#include "reader/ReadWindowDlg.h"
#include "reader/ReaderTemplates.h"
#include "reader/SetIntervalDlg.h"
#include "ui/DialogTemplate.h"
#include "ui/KXEdit.h"
#include "ui/SkinScrollBar.h"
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
    bool ChooseColor(std::uint32_t& c) override {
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
        TheLibrary().Close();
        ASSERT_EQ(TheLibrary().Open(libraryPath).status, LibraryOpenStatus::kLoaded);
        reader = std::make_unique<TestReader>();
        reader->Create(nullptr);
        reader->resize(1000, 600);
        reader->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        reader.reset();
        TheLibrary().Close();
    }

    std::string Text(int id) { return reader->GetDlgItemText(id); }
    int Page() { return reader->PdfCtrl()->GetCurrentPage(); }
    void Click(QWidget* w, QPoint pos) {
        QMouseEvent press(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
    bool Key(QWidget* w, int key) {
        w->setFocus();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        return press.isAccepted();
    }
    void Wheel(int delta) { reader->SendMessage(kMsgReaderWheel, static_cast<std::uint16_t>(delta), 0); }
    std::string LibraryText() { return testsupport::ReadFile(libraryPath); }
    // OpenBook, then the wait until the view has read the file.
    void OpenAndWait(const std::string& path, const std::string& id) {
        reader->OpenBook(path, id);
        ASSERT_TRUE(WaitFor([&] { return !reader->PdfCtrl()->IsLoading(); }, 10s, true));
    }

    TempDir dir;
    std::string book, shelfBook, libraryPath;
    std::unique_ptr<TestReader> reader;
};

TEST_F(ReadWindowTest, NoFileShowsZeroAndStillDrivesTheView) {
    EXPECT_EQ(Text(1096), "0");
    EXPECT_EQ(Text(1144), " ");
    EXPECT_FALSE(reader->ScrollBar()->isEnabled());
    for (int id : {1090, 1091, 32816, 32817, 32815, 32814}) reader->SendCommand(id);
    Key(reader->GetDlgItem(1092), Qt::Key_Right);
    Click(reader->PdfCtrl(), QPoint(5, 5));
    EXPECT_EQ(Text(1096), "0");
    EXPECT_EQ(Text(1144), " ");
    EXPECT_EQ(LibraryText().find("bmList"), std::string::npos) << "no document, no bookmark";

    OpenAndWait(dir / "missing.pdf", "");
    EXPECT_EQ(reader->m_filePath, "");
}

TEST_F(ReadWindowTest, OpenCloseAndPageInfo) {
    // The file is read in the background: the page count shows once it is known.
    reader->OpenBook(book, "");
    EXPECT_EQ(Text(1144), " ");
    ASSERT_TRUE(WaitFor([&] { return Text(1144) == "/ 9"; }, 10s, true));
    EXPECT_EQ(reader->m_filePath, book);
    EXPECT_EQ(reader->m_bookId, "");
    EXPECT_EQ(Text(1096), "1");
    EXPECT_EQ(Text(1144), "/ 9");
    EXPECT_TRUE(reader->ScrollBar()->isEnabled());
    EXPECT_EQ(reader->ScrollBar()->maximum(), 9);
    EXPECT_EQ(reader->ScrollBar()->value(), 1);
    EXPECT_FALSE(reader->PdfCtrl()->IsSinglePage()) << "two pages side by side at first";

    reader->SendCommand(1091);  // next spread: 2|3
    EXPECT_EQ(Text(1096), "2");
    EXPECT_EQ(reader->ScrollBar()->value(), 2);
    OpenAndWait(dir / "missing.pdf", "");
    EXPECT_EQ(reader->m_filePath, book) << "a missing file leaves the open one";

    reader->CloseIfOpen(dir / "BOOK.pdf");
    EXPECT_EQ(reader->m_filePath, book) << "paths compare exactly";
    reader->CloseIfOpen(book);
    EXPECT_EQ(reader->m_filePath, "");
    EXPECT_EQ(Text(1096), "0");
    EXPECT_EQ(Text(1144), " ");
    EXPECT_FALSE(reader->ScrollBar()->isEnabled());
    EXPECT_FALSE(reader->PdfCtrl()->isVisible());

    // Bad files show nothing and the page box says 0.
    testsupport::WriteFile(dir / "bad.pdf", "not a pdf");
    testsupport::WriteFile(dir / "empty.pdf", "");
    for (const std::string& bad : {dir / "bad.pdf", dir / "empty.pdf"}) {
        OpenAndWait(bad, "");
        EXPECT_EQ(Text(1096), "0") << bad;
        EXPECT_FALSE(reader->ScrollBar()->isEnabled());
    }
    reader->SendCommand(1094);  // Open with the chooser cancelled
    reader->fileToOpen = book;
    reader->SendCommand(1094);
    EXPECT_EQ(reader->m_filePath, book);
    reader->SendCommand(1095);
    EXPECT_EQ(reader->m_filePath, "");
}

TEST_F(ReadWindowTest, ResizingPlacesViewScrollBarAndFileButtons) {
    reader->resize(900, 500);
    QApplication::processEvents();
    const int s = reader->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(reader->PdfCtrl()->geometry(), QRect(1, 31, 900 - s - 2, 500 - 25));
    EXPECT_EQ(reader->ScrollBar()->geometry(), QRect(900 - s, 31, s, 500 - 25));
    QWidget* close = reader->GetDlgItem(1095);
    QWidget* open = reader->GetDlgItem(1094);
    EXPECT_EQ(close->geometry().right() + 1, 900 - s);
    EXPECT_EQ(open->geometry().right() + 1, close->x());
    EXPECT_EQ(reader->GetDlgItem(1090)->pos(), QPoint(DuToPxX(303), 0)) << "the rest stays put";
}

// A five-digit page number and total show whole; the search box and button after them
// keep their order and size.
TEST_F(ReadWindowTest, PageBoxesHoldFiveDigits) {
    reader->SetDlgItemText(1096, "12345");
    reader->SetDlgItemText(1144, "/ 12345");
    auto* page = reader->GetDlgItem(1096);
    auto* total = reader->GetDlgItem(1144);
    auto* search = reader->GetDlgItem(1092);
    EXPECT_LE(page->fontMetrics().horizontalAdvance("12345") + TestReader::kPageBoxMargins, page->width());
    EXPECT_LE(total->fontMetrics().horizontalAdvance("/ 12345"), total->width());
    EXPECT_LE(page->geometry().right(), total->x());
    EXPECT_LE(total->geometry().right(), search->x());
    EXPECT_LE(search->geometry().right(), reader->GetDlgItem(1093)->x());
    EXPECT_EQ(search->width(), DuToPxX(82));
}

// A reader that was never created still answers its callers.
TEST(ReadWindowDlg, UsableBeforeCreate) {
    CReadWindowDlg reader;
    reader.CloseIfOpen("");
    reader.SendMessage(kMsgReaderWheel, 120, 0);
    EXPECT_EQ(reader.GetDlgItemText(1096), "0");
}

// Two-page ↔ single, fit page on switching, continuous and zoom only in single-page.
TEST_F(ReadWindowTest, ViewModeRules) {
    OpenAndWait(book, "");
    CPdfCtrl* pdf = reader->PdfCtrl();
    reader->SendCommand(1097);
    EXPECT_FALSE(pdf->IsContinuous()) << "continuous is ignored in two-page mode";
    reader->SendCommand(32848);
    EXPECT_EQ(pdf->Zoom(), CPdfCtrl::kFitPage) << "zoom is ignored in two-page mode";
    reader->SendCommand(1098);
    EXPECT_TRUE(reader->menusShown.empty());

    reader->SendCommand(1086);
    EXPECT_EQ(reader->m_twoPage, 0);
    EXPECT_TRUE(pdf->IsSinglePage());
    reader->SendCommand(1098);
    EXPECT_EQ(reader->menusShown, std::vector<int>{151});
    const std::pair<int, double> zooms[] = {
        {32847, CPdfCtrl::kFitWidth}, {32848, 100}, {32849, 125}, {32850, 150}, {32851, 200},
        {32846, CPdfCtrl::kFitPage}};
    for (auto [cmd, zoom] : zooms) {
        reader->SendCommand(cmd);
        EXPECT_EQ(pdf->Zoom(), zoom) << cmd;
    }
    reader->SendCommand(32850);
    reader->SendCommand(1097);
    EXPECT_EQ(reader->m_continuous, 1);
    EXPECT_TRUE(pdf->IsContinuous());
    reader->SendCommand(1086);  // already single: nothing
    EXPECT_TRUE(pdf->IsContinuous());

    reader->SendCommand(1087);
    EXPECT_EQ(reader->m_twoPage, 1);
    EXPECT_EQ(reader->m_continuous, 0);
    EXPECT_FALSE(pdf->IsContinuous());
    EXPECT_FALSE(pdf->IsSinglePage());
    EXPECT_EQ(pdf->Zoom(), CPdfCtrl::kFitPage);
    reader->SendCommand(1086);
    EXPECT_EQ(pdf->Zoom(), CPdfCtrl::kFitPage) << "single-page keeps fit page until the user zooms";

    // Layout, zoom and continuous carry over to the next file.
    reader->SendCommand(1097);
    OpenAndWait(shelfBook, "");
    EXPECT_TRUE(pdf->IsSinglePage());
    EXPECT_TRUE(pdf->IsContinuous());

    reader->SendCommand(1089);
    EXPECT_EQ(reader->menusShown.back(), 136);
    reader->colorToChoose = 0x0000FF;  // red
    reader->SendCommand(32805);
    EXPECT_EQ(pdf->BackgroundColor(), QColor(255, 0, 0));
    reader->colorToChoose = 0x00FF00;
    reader->SendCommand(32806);
    EXPECT_EQ(pdf->PageColor(), QColor(0, 255, 0));
    reader->colorChosen = false;
    reader->colorToChoose = 0;
    reader->SendCommand(32806);
    EXPECT_EQ(pdf->PageColor(), QColor(0, 255, 0)) << "a cancelled chooser changes nothing";
    reader->SendCommand(32807);
    EXPECT_EQ(pdf->PageColor(), QColor(Qt::white));
}

TEST_F(ReadWindowTest, ClicksKeysAndWheel) {
    OpenAndWait(book, "");
    CPdfCtrl* pdf = reader->PdfCtrl();
    const int half = pdf->width() / 2;
    reader->SendCommand(32817);  // last spread 8|9
    EXPECT_EQ(Page(), 9);
    Click(pdf, QPoint(half - 5, 20));
    EXPECT_EQ(Page(), 6) << "left half goes back";
    Click(pdf, QPoint(half + 5, 20));
    EXPECT_EQ(Page(), 8) << "right half goes forward";
    EXPECT_EQ(Text(1096), "8");
    Click(reader.get(), QPoint(3, 3));  // outside the view: nothing
    EXPECT_EQ(Page(), 8);

    reader->SendCommand(1086);
    reader->SendCommand(32816);
    Click(pdf, QPoint(5, 20));
    EXPECT_EQ(Page(), 2) << "single-page: every click goes forward";

    // Arrows page even while an edit has the focus, and never reach the edit.
    auto* search = reader->Item<CKXEdit>(1092);
    search->setText("ab");
    search->setCursorPosition(1);
    EXPECT_TRUE(Key(search, Qt::Key_Right));
    EXPECT_EQ(search->cursorPosition(), 1);
    EXPECT_EQ(Page(), 3);
    Key(search, Qt::Key_Up);
    Key(pdf, Qt::Key_Left);
    EXPECT_EQ(Page(), 1);
    Key(pdf, Qt::Key_Down);
    EXPECT_EQ(Text(1096), "2");

    auto* pageBox = reader->Item<CKXEdit>(1096);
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
    reader->SendCommand(32847);  // fit width: pages taller than the view
    reader->SendCommand(1097);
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
    EXPECT_EQ(Text(1096), std::to_string(Page()));
    const int page = Page();
    Click(pdf, QPoint(half + 5, 20));
    EXPECT_EQ(Page(), page) << "continuous: a click does not turn";
}

// "needle" is on pages 3 and 7.
TEST_F(ReadWindowTest, SearchSameTextContinuesChangedTextStartsOver) {
    OpenAndWait(book, "");
    reader->SendCommand(1086);
    CPdfCtrl* pdf = reader->PdfCtrl();
    auto* box = reader->Item<CKXEdit>(1092);
    auto settle = [&] { return WaitFor([&] { return !pdf->SearchBusy(); }, 10s, true); };
    reader->SendCommand(1093);
    EXPECT_EQ(reader->m_lastSearch, "") << "an empty box searches nothing";

    box->setText("needle");
    reader->SendCommand(1093);
    ASSERT_TRUE(settle());
    EXPECT_EQ(pdf->HitPage(), 3);
    reader->SendCommand(1093);
    ASSERT_TRUE(settle());
    EXPECT_EQ(pdf->HitPage(), 7) << "the same text finds the next hit";
    box->setText("needlE");  // one character changed: a new search from the current page
    reader->SendCommand(1093);
    ASSERT_TRUE(settle());
    EXPECT_EQ(pdf->HitPage(), 7);
    EXPECT_EQ(reader->m_lastSearch, "needlE");
    Key(box, Qt::Key_Return);  // same text: on to the next hit, wrapping, and the page box follows
    ASSERT_TRUE(settle());
    EXPECT_EQ(pdf->HitPage(), 3);
    QApplication::processEvents();
    EXPECT_EQ(Text(1096), "3");

    reader->CloseBook();
    EXPECT_EQ(reader->m_lastSearch, "needlE") << "kept across files";
}

TEST_F(ReadWindowTest, BookmarksLiveWithTheBookOrInTheList) {
    // A file that is not on the shelf: bmList, keyed by its path.
    OpenAndWait(book, "");
    reader->SendCommand(1086);
    reader->SendCommand(32815);
    EXPECT_EQ(Page(), 1) << "no bookmark yet: nothing";
    reader->PdfCtrl()->GoToPage(3);
    reader->SendCommand(32814);
    reader->PdfCtrl()->GoToPage(5);
    reader->SendCommand(32814);
    EXPECT_EQ(reader->m_bookmarkPage, "5");
    std::string xml = LibraryText();
    const auto bm = xml.find("<bmList>");
    ASSERT_NE(bm, std::string::npos);
    EXPECT_GT(bm, xml.find("</fl>")) << "appended as the last child of DL";
    EXPECT_NE(xml.find("<f file=\"" + book + "\" page=\"5\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("page=\"3\""), std::string::npos) << "one entry per file";

    reader->CloseBook();
    OpenAndWait(book, "");
    EXPECT_EQ(Page(), 1) << "opening does not jump";
    EXPECT_EQ(reader->m_bookmarkPage, "5");
    reader->SendCommand(32815);
    EXPECT_EQ(Page(), 5);
    EXPECT_EQ(Text(1096), "5");

    // The shelf book opened through Open: found by its path, its own attribute used.
    reader->fileToOpen = shelfBook;
    reader->SendCommand(1094);
    EXPECT_EQ(reader->m_bookId, "B7");
    EXPECT_EQ(reader->m_bookmarkPage, "4");
    ASSERT_TRUE(WaitFor([&] { return !reader->PdfCtrl()->IsLoading(); }, 10s, true));
    reader->PdfCtrl()->GoToPage(2);
    reader->SendCommand(32814);
    std::string value;
    TheLibrary().GetBookAttribute("B7", "bookmark", value);
    EXPECT_EQ(value, "2");
    xml = LibraryText();
    EXPECT_EQ(xml.find("file=\"" + shelfBook + "\" page="), std::string::npos) << "not in bmList";
    EXPECT_NE(xml.find("bookmark=\"2\""), std::string::npos) << "saved";
}

TEST_F(ReadWindowTest, PageCountWrittenAtEveryOpenOfAShelfBook) {
    std::string pn;
    OpenAndWait(shelfBook, "B7");
    TheLibrary().GetBookAttribute("B7", "pn", pn);
    EXPECT_EQ(pn, "5");
    EXPECT_NE(LibraryText().find("pn=\"5\""), std::string::npos);
    TheLibrary().SetBookAttribute("B7", "pn", "0", 1);
    OpenAndWait(shelfBook, "B7");
    TheLibrary().GetBookAttribute("B7", "pn", pn);
    EXPECT_EQ(pn, "5");
    // A file that is not on the shelf writes nothing on the shelf.
    OpenAndWait(book, "");
    EXPECT_EQ(LibraryText().find("pn=\"9\""), std::string::npos);
}

TEST_F(ReadWindowTest, AutoTurnFromThePopup) {
    OpenAndWait(book, "");
    reader->SendCommand(1086);
    CSetIntervalDlg* popup = reader->IntervalDlg();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isVisible());
    auto* check = popup->Item<QCheckBox>(1146);
    auto* interval = popup->Item<CKXEdit>(1147);
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(interval->text(), "0");
    EXPECT_FALSE(interval->isEnabled());

    QWidget* pages = reader->GetDlgItem(1088);
    reader->move(40, 30);
    reader->SendCommand(1088);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->pos(), pages->mapToGlobal(QPoint(0, pages->height())));

    // Under the button again after the window has moved.
    popup->hide();
    reader->move(300, 200);
    QApplication::processEvents();
    reader->SendCommand(1088);
    EXPECT_EQ(popup->pos(), pages->mapToGlobal(QPoint(0, pages->height())));

    // Checked and confirmed without an interval: a page every 100 ms.
    check->click();
    EXPECT_TRUE(interval->isEnabled());
    popup->SendCommand(1);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(reader->HasTimer(1000));
    ASSERT_TRUE(WaitFor([&] { return Page() >= 4; }, 5s, true));
    EXPECT_EQ(Text(1096), std::to_string(Page()));

    // A change not confirmed is dropped when the popup loses activation.
    reader->SendCommand(1088);
    interval->setText("7");
    check->click();
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(popup, &deactivate);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(interval->text(), "0");
    EXPECT_TRUE(interval->isEnabled());
    EXPECT_EQ(popup->m_seconds, 0);
    EXPECT_TRUE(reader->HasTimer(1000)) << "the timer keeps running";

    // Unchecked and confirmed: turning stops.
    reader->SendCommand(1088);
    check->click();
    popup->SendCommand(1);
    EXPECT_FALSE(reader->HasTimer(1000));
    const int page = Page();
    WaitFor([] { return false; }, 300ms, true);
    EXPECT_EQ(Page(), page);

    // The page box keeps turning with no file open too (the view simply has nothing).
    reader->CloseBook();
    reader->SendCommand(1088);
    check->click();
    popup->SendCommand(1);
    WaitFor([] { return false; }, 250ms, true);
    EXPECT_EQ(Text(1096), "0");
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
    auto* check = popup.Item<QCheckBox>(1146);
    auto* interval = popup.Item<CKXEdit>(1147);

    popup.show();
    popup.SendCommand(1);  // no notify window: stores and hides
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(owner.confirmed, 0);

    popup.m_notify = &owner;
    popup.show();
    check->click();
    interval->setText("12");
    popup.SendCommand(1);
    EXPECT_EQ(owner.confirmed, 1);
    EXPECT_EQ(owner.enabledSeen, 1);
    EXPECT_EQ(owner.secondsSeen, 12) << "fields are read before the message goes";
    EXPECT_FALSE(popup.isVisible());

    // Not a whole number: prompt, keep the old interval, stay open; the owner was told.
    popup.show();
    interval->setText("");
    check->click();
    popup.SendCommand(1);
    EXPECT_EQ(popup.prompts, 1);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(owner.confirmed, 2);
    EXPECT_EQ(owner.enabledSeen, 0) << "the check box is taken even so";
    EXPECT_EQ(popup.m_seconds, 12);
    interval->setText("3");
    popup.SendCommand(1);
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
    reader->SendCommand(1086);
    reader->SendCommand(32851);
    reader->SendCommand(1097);
    reader->SendCommand(1088);
    QApplication::processEvents();
    reader->SendCommand(1091);
    reader.reset();
    QApplication::processEvents();
    SUCCEED();
}

}  // namespace
