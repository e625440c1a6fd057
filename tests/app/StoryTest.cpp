// The story a user came for, end to end: the demo site with its tracker and seeder, this
// process as the first instance (the program's own start-up routine, so the windows can
// be driven), and a real second `quorvia` started with a "下载阅读" link from the site's
// home page, as the desktop would start it. The link crosses the real instance channel;
// the book is fetched, downloaded from the demo seeder, shelved and read. Then the same
// story with a garbage .torrent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include <QAbstractButton>
#include <QApplication>

#include "DemoSiteProcess.h"
#include "LinkTestSupport.h"
#include "MainDlgTestSupport.h"
#include "TestSupport.h"
#include "app/BookShareDlg.h"
#include "app/MainDlg.h"
#include "app/MainDlgIds.h"
#include "app/ReaderApp.h"
#include "library/Library.h"
#include "library/LibraryPaths.h"
#include "library/LibraryRecords.h"
#include "library_ui/DownSaveDlg.h"
#include "library_ui/DownloadMngrDlg.h"
#include "library_ui/DownloadMngrIds.h"
#include "library_ui/ListSetup.h"
#include "library_ui/TaskListView.h"
#include "net/SiteLinks.h"
#include "platform/InstanceChannel.h"
#include "reader/PdfCtrl.h"
#include "reader/PdfHelperClient.h"
#include "reader/ReadWindowDlg.h"
#include "reader/ReaderIds.h"
#include "ui/KXComboBoxEx.h"
#include "ui/KXTreeCtrlEx.h"
#include "util/FileSystem.h"
#include "util/ResultCodes.h"
#include "web/HtmlView.h"
#include "web/ResScheme.h"
#include "xml/XmlDocument.h"

using namespace std::chrono_literals;
using linktest::TopLevel;
using linktest::UiScript;
using Clock = std::chrono::steady_clock;
using apptest::Button;

namespace {

bool ConfirmReady(CKXDialog* dlg) {
    QAbstractButton* b = Button(dlg, CDownSaveDlg::kConfirm);
    return b && b->isEnabled();
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The page count the site gives for a book: "《name》 author，N页".
int SitePageCount(const std::string& html, const std::string& bookName) {
    std::smatch m;
    const std::regex entry("《" + bookName + "》[^，]*，(\\d+)页");
    return std::regex_search(html, m, entry) ? std::atoi(m[1].str().c_str()) : -1;
}

std::unique_ptr<testsupport::ChildProcess> StartSecondInstance(const std::string& link,
                                                               const std::string& log) {
    return std::make_unique<testsupport::ChildProcess>(testsupport::BinDir() + "/quorvia",
                                                       std::vector<std::string>{link},
                                                       std::map<std::string, std::string>{}, log);
}

}  // namespace

TEST(Story, ASiteLinkBecomesABookOnTheShelfOpenInTheReader) {
    testsupport::DemoSiteProcess site(std::vector<std::string>{});  // tracker and seeder on
    ASSERT_TRUE(site.ready());
    // A fresh program folder whose conf.ini points at the site; nothing leaves 127.0.0.1.
    const std::string home = std::getenv("QUORVIA_HOME");
    testsupport::WriteFile(home + "/conf.ini", "[CONFIG]\r\nsiteRoot=" + site.Root() +
                                                   "\r\ntrackerUrl=" + site.Url("/announce") +
                                                   "\r\nquickReadUrl=" + site.Url("/quickread/") +
                                                   "\r\nDHT=0\r\nUPnP=0\r\nLSD=0\r\n");
    const std::string save = home + "/Downloads/";

    std::string html;
    ASSERT_EQ(testsupport::SimpleGet(site.Url("/index.html"), &html), 200);
    const std::vector<std::string> links = linktest::DownloadLinks(html);
    ASSERT_GE(links.size(), 2u);
    LinkFields book, other;
    ASSERT_TRUE(ParseLink(links[0], book));
    ASSERT_TRUE(ParseLink(links[1], other));
    const int pageCount = SitePageCount(html, book.bookName);
    ASSERT_GT(pageCount, 0);

    CInstanceLock lock;
    ASSERT_TRUE(lock.TryAcquire());
    testsupport::TempDir logs;

    CMainDlg* main = nullptr;
    CDownloadMngrDlg* panel = nullptr;
    QPointer<CDownSaveDlg> dialog;
    std::unique_ptr<testsupport::ChildProcess> second, third;
    Clock::time_point tStart, tDialog, tEnabled, tConfirm, tRow, tShelf;
    std::chrono::system_clock::time_point shelvedAt;
    tag_BookRecord shelved;
    bool secondWaitedForTheDialog = false, downloadPageShown = false, downloadingNodeSelected = false;
    std::string dialogBook, rowName, listedName, listedDate, pageBox, totalBox, garbageMessage;
    CReadWindowDlg* reader = nullptr;
    bool pictureWhileReading = false;
    int rowsAfterGarbage = -1;
    bool garbageTorrentFetched = false;

    UiScript script;
    script
        // The first instance is up and shows the site's home page.
        .Then(
            [&] {
                main = TopLevel<CMainDlg>();
                return main && main->Container() && main->Container()->HomeView()->IsLoaded();
            },
            [&] {
                panel = dynamic_cast<CDownloadMngrDlg*>(main->Container()->DownloadPage());
                ASSERT_NE(panel, nullptr);
                QObject::connect(&panel->TaskView(), &CTaskListView::bookShelved, main,
                                 [&](const tag_BookRecord& record) {
                                     tShelf = Clock::now();
                                     shelvedAt = std::chrono::system_clock::now();
                                     shelved = record;
                                 });
                tStart = Clock::now();
                second = StartSecondInstance(links[0], logs / "second.log");
            })
        // Its link opens the save dialog; confirm comes after the bar has filled.
        .Then([&] { return (dialog = TopLevel<CDownSaveDlg>()) != nullptr; }, [&] { tDialog = Clock::now(); })
        .Then([&] { return ConfirmReady(dialog); },
              [&] {
                  tEnabled = Clock::now();
                  dialogBook = dialog->GetDlgItemString(CDownSaveDlg::kBookEdit);
                  secondWaitedForTheDialog = second->Running();
                  auto* box = dialog->Item<CKXComboBoxEx>(CDownSaveDlg::kCategoryBox);
                  box->setCurrentIndex(box->findText(QStringLiteral("小说传记")));
                  tConfirm = Clock::now();
                  Button(dialog, CDownSaveDlg::kConfirm)->click();
              })
        // The download page shows the task.
        .Then([&] { return panel->TaskList()->GetItemCount() == 1; },
              [&] {
                  tRow = Clock::now();
                  downloadPageShown =
                      main->Container()->CurrentPage() == BookShareIds::kDownloadButton && panel->isVisible();
                  downloadingNodeSelected = panel->Tree()->currentItem() == panel->DownloadingNode();
                  rowName = panel->TaskList()->GetItemText(0, TaskCol::kName);
              })
        // The book comes from the seeder, leaves the task list and is shelved; the picture its
        // first opening shows is made in the background, without opening it.
        .Then([&] { return !shelved.id.empty() && panel->TaskList()->GetItemCount() == 0; },
              [&] { reader = dynamic_cast<CReadWindowDlg*>(main->Container()->ReaderPage()); })
        .Then([&] { return reader && !reader->PreparingPictures(); },
              [&] { panel->Tree()->setCurrentItem(panel->CategoryNode("小说传记")); })
        .Then([&] { return panel->BookList()->GetItemCount() == 1; },
              [&] {
                  listedName = panel->BookList()->GetItemText(0, BookCol::kName);
                  listedDate = panel->BookList()->GetItemText(0, BookCol::kDate);
                  panel->BookList()->ClearSelection();
                  panel->BookList()->SetSelected(0, true);
                  panel->SendCommand(ID_BOOK_READ);
                  pictureWhileReading =
                      reader->PdfCtrl()->IsLoading() && reader->PdfCtrl()->ShowsOpeningPicture();
              })
        // "阅读" opens it in the reader at page 1: the picture, then the page itself.
        .Then(
            [&] {
                CPdfCtrl* pdf = reader->PdfCtrl();
                return main->Container()->IsReaderPageVisible() && pdf->GetPageCount() > 0 &&
                       !pdf->ShowsOpeningPicture() && pdf->IsPageRendered(1);
            },
            [&] {
                pageBox = reader->GetDlgItemString(IDC_PAGE_BOX);
                totalBox = reader->GetDlgItemString(IDC_TOTAL);
                // The same story with a .torrent that is not one.
                ASSERT_EQ(testsupport::SimpleGet(site.Url("/demo/fault?set=garbage-torrent")), 200);
                third = StartSecondInstance(links[1], logs / "third.log");
            })
        .Then([&] { return ConfirmReady(TopLevel<CDownSaveDlg>()); },
              [&] { Button(TopLevel<CDownSaveDlg>(), CDownSaveDlg::kConfirm)->click(); })
        .Then([] { return linktest::OpenMessageBox() != nullptr; },
              [&] {
                  QMessageBox* box = linktest::OpenMessageBox();
                  garbageMessage = box->text().toStdString();
                  garbageTorrentFetched =
                      FileExists(save + "torrent/" + SafeTorrentFileName(other.torrentUrl));
                  box->button(QMessageBox::Ok)->click();
              })
        .Then([&] { return !linktest::OpenMessageBox() && !TopLevel<CDownSaveDlg>(); },
              [&] {
                  rowsAfterGarbage = panel->TaskList()->GetItemCount();
                  testsupport::SimpleGet(site.Url("/demo/fault?clear=all"));
                  main->SendCommand(kCmdExitApp);
              });
    script.Start(240s);

    // The program's own first-instance routine: settings, kernel, main window, shutdown.
    EXPECT_EQ(CReaderApp::RunMainWindow({"quorvia"}), 0);
    ASSERT_TRUE(script.Done()) << "stopped after step " << script.StepsRun();

    // The dialog named the book; confirm came after the bar (35 ticks of 100 ms, counted
    // from before the dialog showed; the exact ticks are the fetch dialog test's).
    EXPECT_EQ(dialogBook, book.bookName);
    EXPECT_GE(Seconds(tEnabled - tDialog), 3.0);
    EXPECT_TRUE(secondWaitedForTheDialog);
    // The .torrent is in the save folder's torrent folder; the task ran on the download page.
    const std::string torrent = save + "torrent/" + SafeTorrentFileName(book.torrentUrl);
    EXPECT_TRUE(FileExists(torrent));
    EXPECT_TRUE(downloadPageShown);
    EXPECT_TRUE(downloadingNodeSelected);
    EXPECT_EQ(rowName, "《" + book.bookName + "》");
    // Shelved under the chosen category with today's date, its content in that folder.
    EXPECT_EQ(shelved.type, "小说传记");
    EXPECT_EQ(shelved.bookName, book.bookName);
    EXPECT_EQ(shelved.bookID, book.bookId);
    EXPECT_EQ(shelved.torrent, torrent);
    EXPECT_EQ(shelved.file.rfind(save + "小说传记/", 0), 0u) << shelved.file;
    EXPECT_EQ(listedName, "《" + book.bookName + "》");
    EXPECT_EQ(listedDate, UtcDateText());
    // The reader showed the picture made ahead while it read the file, then page 1.
    EXPECT_TRUE(pictureWhileReading);
    // The reader shows page 1 of the book's pages.
    EXPECT_EQ(pageBox, "1");
    EXPECT_EQ(totalBox, "/ " + std::to_string(pageCount));
    // The garbage .torrent: fetched, refused by the kernel, told, and no row.
    EXPECT_TRUE(garbageTorrentFetched);
    EXPECT_EQ(garbageMessage, kStartFailedMessage);
    EXPECT_EQ(rowsAfterGarbage, 0);

    // Both second instances ended once their link was handled.
    ASSERT_TRUE(second && third);
    EXPECT_EQ(second->Wait(10s), 0);
    EXPECT_EQ(third->Wait(10s), 0);

    // The library the shutdown saved holds the book and no task.
    CXmlDocument doc;
    ASSERT_EQ(doc.Load(home + "/download.xml"), 1);
    const auto books = ReadBookRecords(doc);
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0].type, "小说传记");
    EXPECT_TRUE(ReadTaskRecords(doc).empty());

    // Measured by hand: printed for the record, never asserted.
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(shelved.file, ec);
    const double lastPieceToShelf =
        ec ? -1 : std::chrono::duration<double>(shelvedAt - std::chrono::file_clock::to_sys(written)).count();
    std::printf("timing: second process start -> dialog shown %.3f s\n", Seconds(tDialog - tStart));
    std::printf("timing: dialog shown -> confirm enabled %.3f s\n", Seconds(tEnabled - tDialog));
    std::printf("timing: confirm -> task row %.3f s\n", Seconds(tRow - tConfirm));
    std::printf("timing: confirm -> book shelved %.3f s\n", Seconds(tShelf - tConfirm));
    std::printf("timing: last piece written -> book shelved %.3f s\n", lastPieceToShelf);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A program folder, a runtime folder (the instance channel) and desktop folders of
    // our own: the second instance registers the URL scheme there.
    testsupport::TempDir home, runtime, data, config;
    ::setenv("QUORVIA_HOME", home.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    RegisterResScheme();
    reader::CPdfHelperClient::SetProgram(testsupport::BinDir() + "/quorvia-pdf-helper");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
