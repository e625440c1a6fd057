// The main window driven by control ids: layout, tabs and pages, closing to the tray
// and the exit sequence, the tray menu, a second instance's requests and the wheel.
#include <gtest/gtest.h>

#include <thread>

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include "LinkTestSupport.h"
#include "MainDlgTestSupport.h"
#include "SessionBus.h"
#include "TestSupport.h"
#include "app/AppServices.h"
#include "app/BookShareDlg.h"
#include "app/MainDlg.h"
#include "app/MainDlgIds.h"
#include "app/TrayIcon.h"
#include "library_ui/DownSaveDlg.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceRequests.h"
#include "reader/ReaderIds.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "ui/KXButtonImage.h"
#include "util/ResultCodes.h"
#include "web/HtmlView.h"
#include "web/QuickReadDlg.h"
#include "web/ResScheme.h"

using namespace std::chrono_literals;
using apptest::Services;
using apptest::TestMainDlg;
using testsupport::WaitFor;
using namespace MainDlgIds;
using namespace BookShareIds;

namespace {

// Records what reaches the reader page.
class ProbeReader : public CKXDialog {
public:
    ProbeReader() : CKXDialog(IDD_READWINDOW) { last = this; }
    static inline ProbeReader* last = nullptr;
    std::vector<std::intptr_t> wheel;

protected:
    bool OnMessage(unsigned msg, std::uintptr_t w, std::intptr_t, std::intptr_t&) override {
        if (msg != kMsgReaderWheel) return false;
        wheel.push_back(static_cast<std::intptr_t>(w));
        return true;
    }
};

class MainDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No site: every view fails fast on 127.0.0.1.
        const std::string dead = "http://127.0.0.1:" + std::to_string(testsupport::FreeTcpPort());
        TheIni().SetString(kConfigSection, "siteRoot", dead);
        TheIni().SetString(kConfigSection, "quickReadUrl", dead + "/quickread/");
        TheIni().SetInt(kConfigSection, "directClose", 0);
        CBookShareDlg::RegisterPageFactory(IDD_READWINDOW, [] { return new ProbeReader(); });
        // A desktop with a tray unless a test takes it away.
        ASSERT_TRUE(testsupport::TheTrayHost().Running() || testsupport::TheTrayHost().Start());
        ASSERT_TRUE(WaitFor([] { return CTrayIcon::IsTrayAvailable(); }, 10s));
    }
    QRect Geo(CKXDialog& d, int id) { return d.GetDlgItem(id)->geometry(); }
};

// Runs `steps` once the modal loop is running, then returns DoModal's result.
int RunModal(TestMainDlg& dlg, std::function<void()> steps) {
    QTimer::singleShot(0, &dlg, std::move(steps));
    return dlg.DoModal();
}

}  // namespace

TEST_F(MainDlgTest, StartsMaximisedAndLaysOutByTheClientSize) {
    TestMainDlg dlg;
    dlg.EnsureInitialised();
    dlg.show();
    const QSize avail = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_EQ(dlg.size(), avail);
    EXPECT_EQ(dlg.WindowState(), 3);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("悦卷阅读器"));
    EXPECT_EQ(dlg.LoginStatus(), "未登录");
    EXPECT_TRUE(dlg.HideOnClose());
    EXPECT_TRUE(dlg.Tray()->IsAdded());
    EXPECT_EQ(dlg.Tray()->Tip(), "悦卷网下载器");

    dlg.resize(1000, 700);
    EXPECT_EQ(Geo(dlg, kTabTop).x(), 2);
    EXPECT_EQ(Geo(dlg, kTabTop).width(), 497);
    EXPECT_EQ(Geo(dlg, kTabQuick).x(), 498);
    EXPECT_EQ(Geo(dlg, kTabQuick).width(), 498);
    EXPECT_EQ(Geo(dlg, kLogin).y(), 700 - 25);
    EXPECT_EQ(Geo(dlg, kLogin).size(), QSize(57, 24));
    EXPECT_EQ(Geo(dlg, kRegister).x(), Geo(dlg, kLogin).x() + 57 + 8);
    EXPECT_EQ(Geo(dlg, kLabelLogin).y() + Geo(dlg, kLabelLogin).height(), 700 - 8);
    const QRect footer = dlg.FooterView()->geometry();
    EXPECT_EQ(footer.x(), Geo(dlg, kLabelLogin).x() + Geo(dlg, kLabelLogin).width());
    EXPECT_EQ(footer.x() + footer.width(), 1000 - 20);
    EXPECT_EQ(footer.y(), 700 - 23);
    EXPECT_EQ(footer.height(), 21);
    EXPECT_EQ(dlg.Container()->geometry(), QRect(2, 46, 996, 629));
    // Caption buttons of the main window, and its 28-pixel band.
    EXPECT_EQ(Geo(dlg, CCaptionDlg::kCloseId).topLeft(), QPoint(1000 - 19, 6));
    EXPECT_EQ(Geo(dlg, CCaptionDlg::kMinId).topLeft(), QPoint(1000 - 53, 6));
    EXPECT_EQ(dlg.CaptionBand(), 28);
    // The layout timer lays the tabs out for the maximised width once.
    dlg.SendMsg(0, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !dlg.HasTimer(kLayoutTimer); }, 5s, true));
}

TEST_F(MainDlgTest, TabsAndPagesShowOneViewAtATime) {
    TestMainDlg dlg;
    dlg.EnsureInitialised();
    dlg.show();
    CBookShareDlg* c = dlg.Container();
    EXPECT_TRUE(dlg.Item<CKXButtonImage>(kTabTop)->IsSelected());
    EXPECT_FALSE(c->isHidden());
    EXPECT_TRUE(dlg.QuickRead()->isHidden());
    dlg.SendCommand(kTabQuick);
    EXPECT_TRUE(c->isHidden());
    EXPECT_FALSE(dlg.QuickRead()->isHidden());
    EXPECT_TRUE(dlg.Item<CKXButtonImage>(kTabQuick)->IsSelected());
    EXPECT_FALSE(dlg.Item<CKXButtonImage>(kTabTop)->IsSelected());
    dlg.SendCommand(kTabTop);
    EXPECT_FALSE(c->isHidden());

    // Pages: home view first; each button shows its page alone.
    EXPECT_EQ(c->HomeView()->ShowCommand(), qv::ShowCmd::Show);
    struct Case {
        int button;
        CKXDialog* page;
    } cases[] = {{kDownloadButton, c->DownloadPage()},
                 {kReaderButton, c->ReaderPage()},
                 {kShareButton, c->SharePage()},
                 {kSettingsButton, c->SettingsPage()}};
    for (const Case& k : cases) {
        c->SendCommand(k.button);
        EXPECT_EQ(c->HomeView()->ShowCommand(), qv::ShowCmd::Hide) << k.button;
        for (const Case& other : cases) EXPECT_EQ(other.page->isHidden(), other.page != k.page) << k.button;
        for (int b = kHomeButton; b <= kSettingsButton; ++b)
            EXPECT_EQ(c->Item<CKXButtonImage>(b)->IsSelected(), b == k.button);
        EXPECT_EQ(k.page->geometry(), QRect(0, 40, c->width(), c->height() - 40));
    }
    c->SendCommand(kHomeButton);
    EXPECT_EQ(c->HomeView()->ShowCommand(), qv::ShowCmd::Normal);
    EXPECT_TRUE(c->ReaderPage()->isHidden());
    EXPECT_EQ(c->HomeView()->ErrorPage(), kResPage148);
}

TEST_F(MainDlgTest, CloseButtonHidesToTheTrayAndExitEndsTheWindow) {
    TestMainDlg dlg;
    bool hidden = false, shownAgain = false;
    const int result = RunModal(dlg, [&] {
        dlg.SendCommand(CCaptionDlg::kCloseId);
        hidden = dlg.isHidden();
        dlg.SendMsg(kMsgTray, 0, qv::Msg::LButtonDblClk);  // tray double click
        shownAgain = dlg.isVisible();
        dlg.SendCommand(CCaptionDlg::kCloseId);
        dlg.OnInstanceCommand(kCmdShowMainWindow);  // a second start shows it too
        dlg.SendCommand(kCmdExitApp);
    });
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(shownAgain);
    EXPECT_EQ(result, qv::DialogResult::Ok);
    EXPECT_FALSE(dlg.Tray()->IsAdded());
}

// Hidden to the tray, the window comes back from the tray host's click (a
// StatusNotifierItem's Activate, Qt's Trigger) and from a double click.
TEST_F(MainDlgTest, TrayClickOrDoubleClickRestoresTheWindow) {
    const testsupport::TrayHost& host = testsupport::TheTrayHost();
    const std::size_t registered = host.Items().size();
    TestMainDlg dlg;
    std::string item;
    bool clickRestored = false, doubleClickRestored = false;
    const int result = RunModal(dlg, [&] {
        // The window's icon registers with the tray host as it is added.
        if (WaitFor([&] { return host.Items().size() > registered; }, 10s, true)) item = host.Items().back();
        dlg.SendCommand(CCaptionDlg::kCloseId);
        EXPECT_TRUE(dlg.isHidden());
        EXPECT_TRUE(host.Click(item));
        clickRestored = WaitFor([&] { return dlg.isVisible() && !dlg.isMinimized(); }, 10s, true);
        dlg.SendCommand(CCaptionDlg::kCloseId);
        EXPECT_TRUE(dlg.isHidden());
        emit dlg.Tray()->Icon()->activated(QSystemTrayIcon::DoubleClick);
        doubleClickRestored = dlg.isVisible();
        dlg.SendCommand(kCmdExitApp);
    });
    EXPECT_EQ(result, qv::DialogResult::Ok);
    EXPECT_FALSE(item.empty());
    EXPECT_TRUE(clickRestored);
    EXPECT_TRUE(doubleClickRestored);
}

// With no tray to bring it back, the close button minimises the window; the first time
// ever it says so in a box, and never again.
TEST_F(MainDlgTest, WithoutATrayTheCloseButtonMinimisesAndSaysSoOnce) {
    struct TrayBack {
        ~TrayBack() { testsupport::TheTrayHost().Start(); }
    } trayBack;
    testsupport::TheTrayHost().Stop();
    ASSERT_TRUE(WaitFor([] { return !CTrayIcon::IsTrayAvailable(); }, 10s));
    TheIni().SetInt(kConfigSection, "noTrayNotice", 0);
    TestMainDlg dlg;
    QStringList boxes;
    bool minimisedFirst = false, minimisedAgain = false;
    QTimer catcher;
    QObject::connect(&catcher, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            boxes << box->text();
            box->done(QMessageBox::Ok);
        }
    });
    catcher.start(20);
    const int result = RunModal(dlg, [&] {
        dlg.SendCommand(CCaptionDlg::kCloseId);
        minimisedFirst = dlg.isVisible() && dlg.isMinimized();
        dlg.SendCommand(kCmdShowMainWindow);
        dlg.SendCommand(CCaptionDlg::kCloseId);
        minimisedAgain = dlg.isVisible() && dlg.isMinimized();
        dlg.SendCommand(kCmdExitApp);
    });
    EXPECT_EQ(result, qv::DialogResult::Ok);
    EXPECT_TRUE(minimisedFirst);
    EXPECT_TRUE(minimisedAgain);
    EXPECT_EQ(boxes, QStringList{QString::fromUtf8(CMainDlg::kNoTrayNotice)});
    EXPECT_EQ(TheIni().GetInt(kConfigSection, "noTrayNotice", 0), 1);
}

TEST_F(MainDlgTest, DirectCloseEndsTheWindowFromTheCloseButton) {
    TheIni().SetInt(kConfigSection, "directClose", 1);
    TestMainDlg dlg;
    EXPECT_EQ(RunModal(dlg, [&] { dlg.SendCommand(CCaptionDlg::kCloseId); }), qv::DialogResult::Cancel);
}

TEST_F(MainDlgTest, TrayMenuExitRunsTheExitSequence) {
    TestMainDlg dlg;
    QStringList seen;
    // The menu runs its own loop: answer it once it is up, however long that takes.
    QTimer picker;
    QObject::connect(&picker, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        picker.stop();
        for (QAction* a : menu->actions()) {
            seen << (a->isSeparator() ? QStringLiteral("-") : a->text());
            if (a->data().toInt() == kCmdExitApp) menu->setActiveAction(a);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    picker.start(20);
    const int result = RunModal(dlg, [&] { dlg.SendMsg(kMsgTray, 0, qv::Msg::RButtonDown); });
    EXPECT_EQ(result, qv::DialogResult::Ok);
    EXPECT_EQ(seen,
              (QStringList{"QUORVIA", " 打开主界面", "-", " 关于悦卷阅读器", " 访问悦卷网", "-", " 退出"}));
}

// The exit (a tray choice, a second instance, a signal) while dialogs are open above the
// window: they are cancelled, so the window's loop ends at once.
TEST_F(MainDlgTest, ExitEndsOpenDialogsAndBoxes) {
    TestMainDlg dlg;
    bool boxReturned = false, aboutReturned = false;
    const int result = RunModal(dlg, [&] {
        QTimer::singleShot(0, [&] {                                        // inside the about dialog's loop
            QTimer::singleShot(0, [&] { dlg.SendCommand(kCmdExitApp); });  // inside the message box's loop
            QMessageBox::information(&dlg, "t", "x");
            boxReturned = true;
        });
        dlg.SendCommand(kCmdAbout);
        aboutReturned = true;
    });
    EXPECT_EQ(result, qv::DialogResult::Ok);
    EXPECT_TRUE(boxReturned);
    EXPECT_TRUE(aboutReturned);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A forwarded link opens the torrent fetch dialog and keeps its sender waiting until
// the dialog has closed; bytes after the link's NUL are not part of it. A second start
// without a link shows the hidden window; the exit command ends it.
TEST_F(MainDlgTest, SecondInstanceRequestsReachTheRunningWindow) {
    TestMainDlg dlg;
    CInstanceLock running;  // this process plays the running instance
    ASSERT_TRUE(running.TryAcquire());
    CInstanceServer server(&dlg);
    ASSERT_TRUE(server.Listen());
    const std::string link = linktest::MakeLink({"书名", "作者", "7", "http://127.0.0.1:1/7.torrent"});
    std::atomic<int> step{0};
    bool hiddenBeforeLink = false, shownForTheLink = false, senderWaited = false, visibleAfterShow = false;
    std::string dialogBook;
    std::thread second;
    const int result = RunModal(dlg, [&] {
        dlg.SendCommand(CCaptionDlg::kCloseId);  // to the tray
        hiddenBeforeLink = dlg.isHidden();
        second = std::thread([&] {
            CInstanceLock sender;
            ForwardToRunningInstance(
                InstanceRequest{InstanceRequest::Kind::CopyData, kCopyDataLink, link + '\0' + "trailing"},
                sender);
            step = 1;
            while (step != 2) std::this_thread::sleep_for(10ms);
            ForwardToRunningInstance(InstanceRequest{InstanceRequest::Kind::Command, kCmdShowMainWindow, {}},
                                     sender);
            step = 3;
        });
        QTimer* poll = new QTimer(&dlg);
        QObject::connect(poll, &QTimer::timeout, &dlg, [&, poll] {
            auto* save = linktest::TopLevel<CDownSaveDlg>();
            if (step == 0 && save && save->GetDlgItemString(CDownSaveDlg::kBookEdit) != "") {
                shownForTheLink = dlg.isVisible();
                dialogBook = save->GetDlgItemString(CDownSaveDlg::kBookEdit);
                senderWaited = step == 0;
                save->Cancel();
            } else if (step == 1) {
                dlg.SendCommand(CCaptionDlg::kCloseId);
                step = 2;
            } else if (step == 3) {
                poll->stop();
                visibleAfterShow = dlg.isVisible();
                std::thread([] {
                    CInstanceLock sender;
                    ForwardToRunningInstance(InstanceRequest{InstanceRequest::Kind::Command, kCmdExitApp, {}},
                                             sender);
                }).detach();
            }
        });
        poll->start(20);
    });
    second.join();
    EXPECT_EQ(result, qv::DialogResult::Ok);
    EXPECT_TRUE(hiddenBeforeLink);
    EXPECT_TRUE(shownForTheLink);
    EXPECT_EQ(dialogBook, "书名");
    EXPECT_TRUE(senderWaited);
    EXPECT_TRUE(visibleAfterShow);
    server.SetReceiver(nullptr);
}

TEST_F(MainDlgTest, WheelReachesTheReaderOnlyWhileItsPageIsVisible) {
    TestMainDlg dlg;
    dlg.EnsureInitialised();
    dlg.show();
    ProbeReader* reader = ProbeReader::last;
    ASSERT_EQ(dlg.Container()->ReaderPage(), reader);
    auto turn = [&](int delta) {
        QWheelEvent e(QPointF(10, 10), dlg.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&dlg, &e);
    };
    turn(120);
    EXPECT_TRUE(reader->wheel.empty());
    dlg.Container()->ShowReaderPage();
    turn(-120);
    turn(240);
    ASSERT_EQ(reader->wheel.size(), 2u);
    EXPECT_EQ(reader->wheel[0], -120);  // sign-extended
    EXPECT_EQ(reader->wheel[1], 240);
    dlg.SendCommand(kTabQuick);  // the speed-reading tab hides the container
    turn(120);
    EXPECT_EQ(reader->wheel.size(), 2u);
}
