// A PDF named on the command line: a first start reads it once its window runs, and a
// second start (a file manager's "open with", handing a file:// address) hands it to the
// running instance, whose reader opens it.
#include <gtest/gtest.h>

#include <QUrl>

#include "LinkTestSupport.h"
#include "PdfMaker.h"
#include "TestSupport.h"
#include "app/BookShareDlg.h"
#include "app/MainDlg.h"
#include "app/MainDlgIds.h"
#include "app/ReaderApp.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceRequests.h"
#include "reader/PdfCtrl.h"
#include "reader/ReadWindowDlg.h"

using namespace std::chrono_literals;
using linktest::TopLevel;
using linktest::UiScript;

TEST(OpenBook, BookFilesNamedOnTheCommandLineOpenInTheReader) {
    testsupport::TempDir books;
    const std::string first = books / "第一本 书.pdf", second = books / "第二本.PDF";
    readertest::MakePdf(first, 3);
    readertest::MakePdf(second, 5);
    CInstanceLock lock;
    ASSERT_TRUE(lock.TryAcquire());
    testsupport::TempDir logs;

    CMainDlg* main = nullptr;
    CReadWindowDlg* reader = nullptr;
    std::unique_ptr<testsupport::ChildProcess> other;
    bool firstShown = false;
    UiScript script;
    script
        .Then(
            [&] {
                main = TopLevel<CMainDlg>();
                reader = main && main->Container()
                             ? dynamic_cast<CReadWindowDlg*>(main->Container()->ReaderPage())
                             : nullptr;
                return reader && reader->m_filePath == first && reader->PdfCtrl()->GetPageCount() == 3;
            },
            [&] {
                firstShown = main->Container()->IsReaderPageVisible();
                // As a file manager passes it: an address, its letters encoded.
                const std::string address = QUrl::fromLocalFile(QString::fromStdString(second))
                                                .toString(QUrl::FullyEncoded)
                                                .toStdString();
                other = std::make_unique<testsupport::ChildProcess>(
                    testsupport::BinDir() + "/quorvia", std::vector<std::string>{address},
                    std::map<std::string, std::string>{}, logs / "second.log");
            })
        .Then([&] { return reader->m_filePath == second && reader->PdfCtrl()->GetPageCount() == 5; },
              [&] { main->SendCommand(kCmdExitApp); });
    script.Start(120s);
    EXPECT_EQ(CReaderApp::RunMainWindow({"quorvia", first}), 0);
    ASSERT_TRUE(script.Done()) << "stopped after step " << script.StepsRun();
    EXPECT_TRUE(firstShown) << "the reader's page is shown";
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Wait(10s), 0) << testsupport::ReadFile(logs / "second.log");
}
