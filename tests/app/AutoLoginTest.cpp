// The automatic login at start: the label's texts and the login buttons, against a
// login page the test serves.
#include <gtest/gtest.h>

#include <httplib.h>

#include <mutex>
#include <thread>

#include "MainDlgTestSupport.h"
#include "TestSupport.h"
#include "account/Login.h"
#include "app/AppServices.h"
#include "app/MainDlg.h"
#include "app/MainDlgIds.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

using namespace std::chrono_literals;
using apptest::TestMainDlg;
using testsupport::WaitFor;

TEST(AutoLogin, LabelFollowsTheAnswer) {
    std::mutex answerMutex;  // the server's thread reads it
    std::string answer;
    httplib::Server server;
    server.Get("/login.php", [&](const httplib::Request& req, httplib::Response& res) {
        // The name arrives as typed and the password only as its digest.
        EXPECT_EQ(req.get_param_value("un"), "demo");
        EXPECT_EQ(req.get_param_value("pass"), Md5Hex("secret"));
        std::lock_guard lock(answerMutex);
        res.set_content(answer, "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    // A stop before the thread listens would be lost, and the join would wait forever.
    EXPECT_TRUE(WaitFor([&] { return server.is_running(); }, 30s));
    const std::string root = "http://127.0.0.1:" + std::to_string(port);
    // The window's other views and its update check stay on this test's server too.
    TheIni().SetString(kConfigSection, "quickReadUrl", root + "/quickread/");
    TheIni().SetString(kConfigSection, "trackerUrl", root + "/announce");

    struct Case {
        std::string siteRoot, user, answer;
        int autoLogin;
        std::string label;
        bool loggedIn;
    } cases[] = {
        {root, "demo", "<result>1</result>", 0, "未登录", false},  // autoLogin off
        {root, "", "<result>1</result>", 1, "未登录", false},      // nobody remembered
        {root, "demo", "<result>0</result>", 1, "自动登录失败", false},
        {root, "demo", "<html>error</html>", 1, "自动登录失败", false},
        {"http://127.0.0.1:" + std::to_string(testsupport::FreeTcpPort()), "demo", "", 1, "自动登录失败",
         false},
        {root, "demo", "  \r\n<result>1</result>\n ", 1, "demo", true},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard lock(answerMutex);
            answer = c.answer;
        }
        TheIni().SetString(kConfigSection, "siteRoot", c.siteRoot);
        TheIni().SetInt(kConfigSection, "autoLogin", c.autoLogin);
        // Each case is a fresh start: nobody is logged in yet, whatever ran before.
        SetLoggedIn("", "");
        TestMainDlg dlg;
        dlg.SetSavedCredentials(c.user, "secret");
        dlg.EnsureInitialised();
        if (c.label != "未登录") {
            EXPECT_EQ(dlg.LoginStatus(), "正在登录...");
        }
        EXPECT_TRUE(WaitFor([&] { return dlg.LoginStatus() == c.label; }, 20s, true))
            << c.answer << " " << dlg.LoginStatus();
        EXPECT_EQ(dlg.GetDlgItem(MainDlgIds::kLogin)->isHidden(), c.loggedIn);
        EXPECT_EQ(dlg.GetDlgItem(MainDlgIds::kRegister)->isHidden(), c.loggedIn);
        EXPECT_EQ(LoggedInUserName(), c.loggedIn ? "demo" : "");
    }
    server.stop();
    thread.join();
}
