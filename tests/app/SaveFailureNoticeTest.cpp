// A library save that fails shows one message box, with the program's caption, naming the
// file and the reason; further failures of the same streak show none, and the change kept
// in memory reaches the file once it can be written.
#include <gtest/gtest.h>

#include <filesystem>

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "LinkTestSupport.h"
#include "TestSupport.h"
#include "app/SaveFailureNotice.h"
#include "library/Library.h"
#include "util/FileSystem.h"

using namespace std::chrono_literals;
using testsupport::WaitFor;

TEST(SaveFailureNotice, LibrarySaveFailureIsShownOnce) {
    testsupport::TempDir dir;
    const std::string folder = dir / "lib";
    ASSERT_EQ(CreateDirectoryChain(folder), qv::Result::Ok);
    const std::string path = folder + "/download.xml";
    CLibrary library;
    ASSERT_EQ(library.Open(path).status, LibraryOpenStatus::kCreated);
    InstallLibrarySaveFailureNotice(library);
    std::filesystem::remove_all(folder);  // from here on every save fails

    // Closes every message box that comes up, noting what it said.
    std::vector<std::string> texts, captions;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QMessageBox* box = linktest::OpenMessageBox()) {
            texts.push_back(box->text().toStdString());
            captions.push_back(box->windowTitle().toStdString());
            box->button(QMessageBox::Ok)->click();
        }
    });
    closer.start(20);

    library.SetFileBookmark("/books/a.pdf", "3", 1);
    library.SetFileBookmark("/books/a.pdf", "4", 1);
    ASSERT_TRUE(WaitFor([&] { return !texts.empty(); }, 20s, true));
    // Both failures were reported before the event loop ran: a second box would be up now.
    QCoreApplication::processEvents();
    EXPECT_TRUE(WaitFor([] { return linktest::OpenMessageBox() == nullptr; }, 5s, true));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "无法保存书库文件“" + path +
                            "”：文件夹不存在。本次的改动仍保留在程序中，下次保存时会再次写入。");
    EXPECT_EQ(captions[0], "test_app");

    ASSERT_EQ(CreateDirectoryChain(folder), qv::Result::Ok);
    library.Close();
    EXPECT_NE(testsupport::ReadFile(path).find("page=\"4\""), std::string::npos);
}
