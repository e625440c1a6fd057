// The client on Wayland, as on today's GNOME and KDE sessions: Weston's headless back end
// with a runtime folder of its own, QT_QPA_PLATFORM=wayland. The client's own start-up
// routine shows the main window (maximised by the desktop), the about dialog and the
// tray menu open and close, the update notice goes to the desktop's notification service
// and its click comes back, without a service it is drawn inside the main window, and
// the program ends cleanly.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWindow>

#include "LinkTestSupport.h"
#include "SessionBus.h"
#include "TestSupport.h"
#include "app/AboutDlg.h"
#include "app/Language.h"
#include "app/MainDlg.h"
#include "app/MainDlgIds.h"
#include "app/ReaderApp.h"
#include "ui/PopupMenu.h"
#include "update/NotifyWnd.h"
#include "web/ResScheme.h"

using namespace std::chrono_literals;
using linktest::TopLevel;

namespace {

constexpr char kSocket[] = "quorvia-test";
constexpr unsigned kRunInstaller = 0x406;

// Records the click messages of its notices.
class Owner : public INoticeOwner {
public:
    void SendMsg(unsigned msg, std::uintptr_t, std::intptr_t) override { messages.push_back(msg); }
    std::vector<unsigned> messages;
};

bool Exposed(QWidget* w) {
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// The id the service gave the notification whose summary and body are these, or 0.
unsigned NotificationId(const std::vector<std::string>& calls, const std::string& text) {
    for (const std::string& line : calls) {
        unsigned id = 0, replaces = 0;
        if (std::sscanf(line.c_str(), "notify %u %u", &id, &replaces) == 2 &&
            line.find(text) != std::string::npos)
            return id;
    }
    return 0;
}

}  // namespace

TEST(Wayland, MainWindowDialogMenuAndNoticesThenACleanEnd) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    const std::string home = std::getenv("QUORVIA_HOME");
    testsupport::WriteFile(
        home + "/conf.ini",
        testsupport::LoopbackConfIni("http://127.0.0.1:" + std::to_string(testsupport::FreeTcpPort())));
    testsupport::NotificationService notifications;
    ASSERT_TRUE(notifications.Start());
    Owner owner;
    const std::string title = "版本更新通知";
    const std::string body = "新版本已下载完成，点击这里安装。";
    const std::string second = "没有通知服务时显示在主窗口里。";

    CMainDlg* main = nullptr;
    QPointer<CAboutDlg> about;
    QPointer<QMenu> menu;
    bool maximised = false, aboutShown = false, menuShown = false;
    unsigned serverId = 0;
    int first = 0, later = 0;
    QWidget* inWindow = nullptr;
    QRect inWindowRect;
    linktest::UiScript script;
    script
        .Then([&] { return Exposed(main = TopLevel<CMainDlg>()); },
              [&] {
                  maximised = main->IsWindowMaxmize() && (main->windowState() & Qt::WindowMaximized);
                  QTimer::singleShot(0, main, [&] { main->SendCommand(MainDlgIds::kCmdAbout); });
              })
        .Then([&] { return Exposed(about = TopLevel<CAboutDlg>()); },
              [&] {
                  aboutShown = true;
                  about->SendCommand(qv::DialogResult::Ok);
              })
        .Then([&] { return !TopLevel<CAboutDlg>(); },
              [&] { QTimer::singleShot(0, main, [&] { ShowPopupMenu(MainDlgIds::kMenuTray, main); }); })
        .Then([&] { return Exposed(menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); },
              [&] {
                  menuShown = !menu->actions().isEmpty();
                  menu->close();
              })
        .Then([] { return QApplication::activePopupWidget() == nullptr; },
              [&] {
                  first = TheNotifyWnd().ShowNotice(&owner, kRunInstaller, title.c_str(), body.c_str(), "");
              })
        .Then([&] { return (serverId = NotificationId(notifications.Calls(), title + "\t" + body)) != 0; },
              [&] { EXPECT_TRUE(notifications.Click(serverId)); })
        // The click reached the owner and the notice is done; then the service goes.
        .Then([&] { return !owner.messages.empty() && !TheNotifyWnd().FindNotice(first); },
              [&] {
                  notifications.Stop();
                  later = TheNotifyWnd().ShowNotice(&owner, 0x409, title.c_str(), second.c_str(), "");
              })
        .Then(
            [&] {
                inWindow = TheNotifyWnd().GetWindow();
                return inWindow && inWindow->isVisible();
            },
            [&] {
                inWindowRect = inWindow->geometry();
                EXPECT_EQ(inWindow->parentWidget(), main);
                main->SendCommand(kCmdExitApp);
            });
    script.Start(120s);
    // Should the script give up, the program still ends.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (CMainDlg* m = TopLevel<CMainDlg>()) m->SendCommand(kCmdExitApp);
    });
    guard.start(125s);
    const int code = CReaderApp::RunMainWindow({"quorvia"});
    EXPECT_TRUE(script.Done());
    if (!script.Done()) {
        for (const std::string& call : notifications.Calls())
            ADD_FAILURE() << "notification service: " << call;
    }
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(maximised);
    EXPECT_TRUE(aboutShown);
    EXPECT_TRUE(menuShown);
    EXPECT_EQ(owner.messages, std::vector<unsigned>{kRunInstaller});
    if (main) {
        EXPECT_EQ(inWindowRect.bottomRight(), main->rect().bottomRight());
    }
    EXPECT_NE(TheNotifyWnd().FindNotice(later), nullptr);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::TempDir home;
    testsupport::TempDir config;
    testsupport::TempDir runtime;  // Wayland wants it private to its user
    ::chmod(runtime.path().c_str(), 0700);
    testsupport::ChildProcess weston(
        "weston",
        {"--backend=headless-backend.so", std::string("--socket=") + kSocket, "--idle-time=0", "--no-config"},
        {{"XDG_RUNTIME_DIR", runtime.path()}}, runtime / "weston.log");
    if (!weston.started() ||
        !testsupport::WaitFor([&] { return ::access((runtime / kSocket).c_str(), F_OK) == 0; }, 60s)) {
        std::fprintf(stderr, "weston did not start:\n%s\n",
                     testsupport::ReadFile(runtime / "weston.log").c_str());
        return 1;
    }
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    ::setenv("WAYLAND_DISPLAY", kSocket, 1);
    ::setenv("QT_QPA_PLATFORM", "wayland", 1);
    ::unsetenv("DISPLAY");  // nothing may fall back to X
    ::setenv("QUORVIA_HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    testsupport::PrivateSessionBus bus;
    if (!bus.Start()) return 1;
    RegisterResScheme();
    UseChineseLocale();
    int result = 1;
    {
        QApplication app(argc, argv);
        LoadQtTranslations(app);
        result = RUN_ALL_TESTS();
    }
    weston.Kill(SIGTERM);
    weston.Wait(10s);
    return result;
}
