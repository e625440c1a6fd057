// The login dialog opened by the main window's login button, against the demo site's
// /login.php with an account whose name holds "&" and Chinese: its messages, the busy
// state while the site answers, what a login stores by its two check boxes, the main
// window afterwards, and the automatic login at the next start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTimer>

#include "DemoSiteProcess.h"
#include "MainDlgTestSupport.h"
#include "ReadOnlyFolder.h"
#include "Tarpit.h"
#include "TestSupport.h"
#include "account/Login.h"
#include "app/AppServices.h"
#include "app/LoginDlg.h"
#include "app/LoginDlgIds.h"
#include "app/MainDlg.h"
#include "app/MainDlgIds.h"
#include "platform/ProtectedStore.h"
#include "settings/CredentialStore.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "ui/ModalWindows.h"
#include "util/AppPath.h"

using namespace std::chrono_literals;
using apptest::TestMainDlg;
using testsupport::WaitFor;

namespace {

const std::string kName = "读者&张三";
const std::string kPassword = "密 码1";

// Steps run one after the other from a timer, so that they also run inside the modal
// loops of the dialog and its message boxes. A step returns false until it is done.
// Past the deadline every open box and the dialog are closed, so a test never hangs.
class Script {
public:
    using Step = std::function<bool()>;
    explicit Script(std::vector<Step> steps) : m_steps(std::move(steps)) {
        m_deadline = std::chrono::steady_clock::now() + 60s;
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(10);
    }
    bool Finished() const { return m_next == m_steps.size(); }
    std::size_t StepsDone() const { return m_next; }

private:
    void Tick() {
        if (m_next < m_steps.size() && m_steps[m_next]()) ++m_next;
        if (Finished() || std::chrono::steady_clock::now() < m_deadline) return;
        m_timer.stop();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->done(0);
            if (auto* dlg = qobject_cast<CLoginDlg*>(w)) dlg->EndDialog(qv::DialogResult::Cancel);
        }
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    QTimer m_timer;
    std::chrono::steady_clock::time_point m_deadline;
};

QMessageBox* OpenMessageBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    }
    return nullptr;
}

CLoginDlg* OpenLoginDlg() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dlg = qobject_cast<CLoginDlg*>(w); dlg && dlg->isVisible()) return dlg;
    }
    return nullptr;
}

bool Checked(CLoginDlg* dlg, int id) { return dlg->Item<QCheckBox>(id)->isChecked(); }

// Runs `action` from the event loop, outside the script's timer: a message box it opens
// runs its own loop while the script goes on.
void Later(QObject* context, std::function<void()> action) {
    QTimer::singleShot(0, context, std::move(action));
}

class LoginDlgTest : public testsupport::DemoSiteSuite<LoginDlgTest> {
public:
    static std::vector<std::string> SiteArgs() { return {"--no-seed", "--account", kName + ":" + kPassword}; }

protected:
    void SetUp() override {
        DemoSiteSuite::SetUp();
        std::remove(ConfPath().c_str());
        std::remove(qv::platform::ProtectedStoreLocation().c_str());
        TheIni().SetFileName(ConfPath());
        TheIni().ReadIniFile();
        TheIni().SetString(kConfigSection, "siteRoot", s_site->Root());
        SetLoggedIn("", "");
    }
    static std::string ConfPath() { return CIOUti::GetAppPath() + "conf.ini"; }
    static std::string OnDisk(const std::string& key) {
        CIniFile file;
        file.SetFileName(ConfPath());
        file.ReadIniFile();
        return file.GetString(kConfigSection, key, "<absent>");
    }
    static std::string Credential(const char* prefix) {
        std::string value = "<absent>";
        LoadProtectedString(std::string(prefix) + kCredentialTag, value);
        return value;
    }
    // A step that waits for a message box, keeps its text and owner, and presses OK.
    static Script::Step TakeBox(std::string& text, QWidget** owner = nullptr) {
        return [&text, owner] {
            QMessageBox* box = OpenMessageBox();
            if (!box) return false;
            text = box->text().toStdString();
            if (owner) *owner = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
            return true;
        };
    }
};

TEST_F(LoginDlgTest, MessagesAndTheBusyState) {
    TestMainDlg main;
    main.EnsureInitialised();
    CLoginDlg* dlg = nullptr;
    std::string empty, mismatch, network;
    QWidget* owner = nullptr;
    bool fieldsWereEmpty = false, busySeen = false, idleAfter = false;
    Script script({
        [&] {
            dlg = OpenLoginDlg();
            if (!dlg) return false;
            fieldsWereEmpty = dlg->GetDlgItemString(LoginIds::kNameEdit).empty() &&
                              dlg->GetDlgItemString(LoginIds::kPasswordEdit).empty() &&
                              !Checked(dlg, LoginIds::kAutoLogin) && !Checked(dlg, LoginIds::kRemember);
            Later(dlg, [&] { dlg->SendCommand(LoginIds::kLoginButton); });
            return true;
        },
        TakeBox(empty, &owner),
        [&] {
            dlg->SetDlgItemString(LoginIds::kNameEdit, kName);
            dlg->SetDlgItemString(LoginIds::kPasswordEdit, "wrong");
            Later(dlg, [&] {
                dlg->SendCommand(LoginIds::kLoginButton);
                // The answer cannot arrive before this returns: the dialog is busy now.
                busySeen = dlg->IsBusy() && !dlg->GetDlgItem(LoginIds::kLoginButton)->isEnabled() &&
                           !dlg->GetDlgItem(LoginIds::kNameEdit)->isEnabled() &&
                           QApplication::overrideCursor() &&
                           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
                dlg->SendCommand(qv::DialogResult::Cancel);  // cannot close while the site is asked
                dlg->SendCommand(LoginIds::kLoginButton);    // nor ask twice
            });
            return true;
        },
        TakeBox(mismatch),
        [&] {
            idleAfter = dlg->isVisible() && !dlg->IsBusy() &&
                        dlg->GetDlgItem(LoginIds::kLoginButton)->isEnabled() &&
                        !QApplication::overrideCursor();
            TheIni().SetString(kConfigSection, "siteRoot",
                               "http://127.0.0.1:" + std::to_string(testsupport::FreeTcpPort()));
            dlg->SetDlgItemString(LoginIds::kPasswordEdit, kPassword);
            Later(dlg, [&] { dlg->SendCommand(LoginIds::kLoginButton); });
            return true;
        },
        TakeBox(network),
        [&] {
            Later(dlg, [&] { dlg->SendCommand(CCaptionDlg::kCloseId); });
            return true;
        },
    });
    main.SendCommand(MainDlgIds::kLogin);
    EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
    EXPECT_TRUE(fieldsWereEmpty);
    EXPECT_EQ(empty, "请输入用户名！");
    EXPECT_EQ(owner, dlg) << "the boxes belong to the dialog";
    EXPECT_TRUE(busySeen);
    EXPECT_EQ(mismatch, "用户名不存在或者用户名和密码不匹配\r\n，请检查后重新输入！");
    EXPECT_TRUE(idleAfter);
    EXPECT_EQ(network, "网络问题，无法进行登录验证，请稍候重试！");
    // Nothing changed: still logged out, nothing stored.
    EXPECT_FALSE(main.GetDlgItem(MainDlgIds::kLogin)->isHidden());
    EXPECT_EQ(main.LoginStatus(), "未登录");
    EXPECT_EQ(LoggedInUserName(), "");
    EXPECT_EQ(OnDisk("autoLogin"), "<absent>");
    EXPECT_EQ(Credential("un_"), "<absent>");
}

TEST_F(LoginDlgTest, SuccessStoresByTheBoxesAndTheNextStartFollows) {
    const struct {
        bool autoLogin, remember;
        std::string storedName, storedPassword, autoLoginOnDisk, labelAtNextStart;
    } cases[] = {
        {true, true, kName, kPassword, "1", kName},
        {false, true, kName, kPassword, "0", "未登录"},
        {true, false, "", "", "1", "未登录"},  // nobody remembered: no automatic login
    };
    for (const auto& c : cases) {
        SetUp();
        {
            TestMainDlg main;
            main.EnsureInitialised();
            Script script({[&] {
                CLoginDlg* dlg = OpenLoginDlg();
                if (!dlg) return false;
                dlg->SetDlgItemString(LoginIds::kNameEdit, kName);
                dlg->SetDlgItemString(LoginIds::kPasswordEdit, kPassword);
                dlg->Item<QCheckBox>(LoginIds::kAutoLogin)->setChecked(c.autoLogin);
                dlg->Item<QCheckBox>(LoginIds::kRemember)->setChecked(c.remember);
                Later(dlg, [dlg] { dlg->SendCommand(LoginIds::kLoginButton); });
                return true;
            }});
            main.SendCommand(MainDlgIds::kLogin);
            ASSERT_TRUE(script.Finished());
            EXPECT_TRUE(main.GetDlgItem(MainDlgIds::kLogin)->isHidden());
            EXPECT_TRUE(main.GetDlgItem(MainDlgIds::kRegister)->isHidden());
            EXPECT_EQ(main.LoginStatus(), kName);
            EXPECT_EQ(LoggedInUserName(), kName);
            EXPECT_EQ(LoggedInPassword(), kPassword);
            EXPECT_EQ(Credential("un_"), c.storedName);
            EXPECT_EQ(Credential("ps_"), c.storedPassword);
            EXPECT_EQ(OnDisk("autoLogin"), c.autoLoginOnDisk);
        }

        // The next start, as start-up does it: settings and credentials from disk.
        SetLoggedIn("", "");
        TheIni().ReadIniFile();
        std::string user, password;
        LoadProtectedString(std::string("un_") + kCredentialTag, user);
        LoadProtectedString(std::string("ps_") + kCredentialTag, password);
        TestMainDlg next;
        next.SetSavedCredentials(user, password);
        next.EnsureInitialised();
        EXPECT_TRUE(WaitFor([&] { return next.LoginStatus() == c.labelAtNextStart; }, 20s, true))
            << next.LoginStatus();
        if (c.labelAtNextStart != kName) {
            // The dialog offers what is remembered, with "记住密码" ticked when there is a name.
            bool filled = false;
            Script script({[&] {
                CLoginDlg* dlg = OpenLoginDlg();
                if (!dlg) return false;
                filled = dlg->GetDlgItemString(LoginIds::kNameEdit) == c.storedName &&
                         dlg->GetDlgItemString(LoginIds::kPasswordEdit) == c.storedPassword &&
                         Checked(dlg, LoginIds::kRemember) == !c.storedName.empty() &&
                         !Checked(dlg, LoginIds::kAutoLogin);
                Later(dlg, [dlg] { dlg->SendCommand(qv::DialogResult::Cancel); });
                return true;
            }});
            next.SendCommand(MainDlgIds::kLogin);
            EXPECT_TRUE(script.Finished());
            EXPECT_TRUE(filled);
            EXPECT_EQ(next.LoginStatus(), "未登录") << "cancel changes nothing";
        }
    }
}

// Remembering the login can fail (the config folder cannot be written): the login stands,
// and the user hears which file was not written and why.
TEST_F(LoginDlgTest, CredentialsThatCannotBeStoredAreToldAndTheLoginStands) {
    ReadOnlyFolder locked(XdgConfigHome() + "/Quorvia");
    ASSERT_TRUE(locked.ok);
    TestMainDlg main;
    main.EnsureInitialised();
    std::string told;
    Script script({[&] {
                       CLoginDlg* dlg = OpenLoginDlg();
                       if (!dlg) return false;
                       dlg->SetDlgItemString(LoginIds::kNameEdit, kName);
                       dlg->SetDlgItemString(LoginIds::kPasswordEdit, kPassword);
                       dlg->Item<QCheckBox>(LoginIds::kRemember)->setChecked(true);
                       Later(dlg, [dlg] { dlg->SendCommand(LoginIds::kLoginButton); });
                       return true;
                   },
                   TakeBox(told)});
    main.SendCommand(MainDlgIds::kLogin);
    ASSERT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
    EXPECT_EQ(told, "无法保存登录信息文件“" + qv::platform::ProtectedStoreLocation() +
                        "”：没有写入权限。本次登录仍然有效，但登录信息未能按您的选择保存。");
    EXPECT_EQ(main.LoginStatus(), kName);
    EXPECT_EQ(LoggedInPassword(), kPassword);
    EXPECT_EQ(OnDisk("autoLogin"), "0") << "conf.ini is written all the same";
}

// A site that drips its answer a byte a second holds the login no longer than it takes to
// close the dialog: the program's exit closes it as it closes every modal window, and the
// dialog goes at once, its request aborted, long before the request's own deadline.
TEST_F(LoginDlgTest, ClosedWhileTheSiteDripsGoesAtOnce) {
    testsupport::Tarpit tarpit;
    ASSERT_TRUE(tarpit.ready());
    TestMainDlg main;
    main.EnsureInitialised();
    TheIni().SetString(kConfigSection, "siteRoot", tarpit.Root());
    std::chrono::steady_clock::time_point closed;
    Script script({[&] {
                       CLoginDlg* dlg = OpenLoginDlg();
                       if (!dlg) return false;
                       dlg->SetDlgItemString(LoginIds::kNameEdit, kName);
                       dlg->SetDlgItemString(LoginIds::kPasswordEdit, kPassword);
                       Later(dlg, [dlg] { dlg->SendCommand(LoginIds::kLoginButton); });
                       return true;
                   },
                   [&] {
                       CLoginDlg* dlg = OpenLoginDlg();
                       if (!dlg || !dlg->IsBusy() || tarpit.Requests("/login.php") == 0) return false;
                       closed = std::chrono::steady_clock::now();
                       CloseModalWindows(&main);
                       return true;
                   }});
    main.SendCommand(MainDlgIds::kLogin);
    ASSERT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
    EXPECT_LT(std::chrono::steady_clock::now() - closed, kTextRequestDeadline / 3);
    EXPECT_EQ(OpenMessageBox(), nullptr) << "nothing more is said";
    EXPECT_EQ(main.LoginStatus(), "未登录");
    EXPECT_FALSE(QApplication::overrideCursor());
}

}  // namespace
