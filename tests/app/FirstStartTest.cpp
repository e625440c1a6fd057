// A new user's first start: no conf.ini, no site to reach. The main window comes up with
// the built-in page where the site would be and its tray icon, and no dialog ever asks
// anything of the user; Qt's own texts are Chinese whatever the system's locale.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "LinkTestSupport.h"
#include "TestSupport.h"
#include "app/BookShareDlg.h"
#include "app/Language.h"
#include "app/MainDlg.h"
#include "app/MainDlgIds.h"
#include "app/ReaderApp.h"
#include "app/TrayIcon.h"
#include "util/FileSystem.h"
#include "web/HtmlView.h"
#include "web/ResScheme.h"

using namespace std::chrono_literals;
using linktest::TopLevel;
using linktest::TopLevels;

TEST(FirstStart, MainWindowWithBuiltInPageAndNoDialog) {
    const std::string home = std::getenv("QUORVIA_HOME");
    ASSERT_FALSE(FileExists(home + "/conf.ini"));
    // In the loopback-only namespace of the test command the default site cannot be
    // reached, so the start is truly unconfigured; anywhere else the site is a closed port
    // on 127.0.0.1 and DHT, UPnP and local peer discovery are off, so nothing leaves here.
    const bool loopbackOnly = std::getenv("QUORVIA_LOOPBACK_ONLY") != nullptr;
    if (!loopbackOnly)
        testsupport::WriteFile(
            home + "/conf.ini",
            testsupport::LoopbackConfIni("http://127.0.0.1:" + std::to_string(testsupport::FreeTcpPort())));

    CMainDlg* main = nullptr;
    bool trayAdded = false;
    std::string dialogSeen;
    // Watches the whole run for any dialog besides the main window.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QDialog* d : TopLevels<QDialog>())
            if (d->isVisible() && !qobject_cast<CMainDlg*>(d) && dialogSeen.empty())
                dialogSeen = d->windowTitle().toStdString() + ": " + d->metaObject()->className();
    });
    watch.start(20);

    linktest::UiScript script;
    script.Then(
        [&] {
            main = TopLevel<CMainDlg>();
            if (!main || !main->isVisible() || !main->Container()) return false;
            CKXHtmlView* view = main->Container()->HomeView();
            return view->isVisible() && view->CurrentAddress() == kResPage148 && view->IsLoaded();
        },
        [&] {
            trayAdded = main->Tray()->IsAdded();
            main->SendCommand(kCmdExitApp);
        });
    script.Start(120s);
    EXPECT_EQ(CReaderApp::RunMainWindow({"quorvia"}), 0);
    watch.stop();
    EXPECT_TRUE(script.Done()) << "the built-in page never showed";
    EXPECT_TRUE(trayAdded);
    EXPECT_EQ(dialogSeen, "");
    // The settings were written at the end, with every default.
    EXPECT_TRUE(FileExists(home + "/conf.ini"));
}

// The file chooser, message box buttons and an edit's context menu, as the program
// prepares them (the test runs under the C locale).
TEST(FirstStart, QtTextsAreChinese) {
    QFileDialog chooser(nullptr, QString(), QString(), QStringLiteral("Adobe PDF 文件 (*.pdf)"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    const auto* lookIn = chooser.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    const auto* fileName = chooser.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_TRUE(lookIn && fileName);
    EXPECT_EQ(lookIn->text(), QStringLiteral("查找范围："));
    EXPECT_TRUE(fileName->text().startsWith(QStringLiteral("文件名称"))) << fileName->text().toStdString();

    QMessageBox box(QMessageBox::Information, QStringLiteral("quorvia"), QStringLiteral("x"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_FALSE(box.button(QMessageBox::Ok)->text().contains(QStringLiteral("OK")));
    EXPECT_FALSE(box.button(QMessageBox::Cancel)->text().contains(QStringLiteral("Cancel")));
    EXPECT_NE(QCoreApplication::translate("QWidgetTextControl", "&Copy"), QStringLiteral("&Copy"));
    EXPECT_NE(QCoreApplication::translate("QLineEdit", "Select All"), QStringLiteral("Select All"));
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::TempDir home, runtime, data, config;
    ::setenv("QUORVIA_HOME", home.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    ::setenv("LANG", "C", 1);
    ::setenv("LC_ALL", "C", 1);
    RegisterResScheme();
    UseChineseLocale();
    QApplication app(argc, argv);
    LoadQtTranslations(app);
    return RUN_ALL_TESTS();
}
