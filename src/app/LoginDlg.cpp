/*
 * Implements the login dialog. A template is registered once with two edits, two check boxes and
 * three buttons. Login runs as an asynchronous request whose answer comes back as a posted
 * message, and after a success the remembered credentials and the auto-login switch are saved.
 * StartLogin checks the input, starts the request and enters the busy state. OnMessage passes the
 * answer to OnLoginAnswer, which leaves the busy state and either reports an error while keeping
 * the dialog open, or stores the choices and ends with Ok. SetBusy ties the controls' enabled
 * state to the override cursor, and the destructor calls it so a dialog destroyed mid-request
 * restores the cursor.
 */
#include "app/LoginDlg.h"

#include <QApplication>
#include <QCheckBox>

#include "account/Login.h"
#include "app/LoginDlgIds.h"
#include "settings/CredentialStore.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "ui/AppMessageBox.h"
#include "ui/DialogTemplate.h"
#include "ui/KXButtonImage.h"
#include "ui/KXEdit.h"
#include "ui/KXMessage.h"
#include "ui/KXTransStatic.h"
#include "ui/SharedStyles.h"
#include "util/Browser.h"
#include "util/ResultCodes.h"

namespace {

using namespace LoginIds;
// The login request's answer, posted by the worker.
constexpr unsigned kMsgLoginAnswer = qv::Msg::User + 0x120;

// The static initialiser runs once per process, so only the first dialog registers the template;
// every later call just returns the id. Control positions are in the 200×120 template's own units.
int RegisterLoginTemplate() {
    static const bool done = [] {
        constexpr auto B = CtrlKind::Button;
        constexpr auto E = CtrlKind::Edit;
        constexpr auto L = CtrlKind::Label;
        constexpr auto C = CtrlKind::Check;
        // The skin's title band takes the top 28 pixels.
        RegisterDialogTemplate({kIddLogin,
                                200,
                                120,
                                "悦卷阅读器",
                                {
                                    {0, L, 22, 30, 36, 13, "用户名：", kStyleNone},
                                    {kNameEdit, E, 60, 30, 116, 13, "", kStyleNone},
                                    {0, L, 22, 49, 36, 13, "密　码：", kStyleNone},
                                    {kPasswordEdit, E, 60, 49, 116, 13, "", kStylePassword},
                                    {kAutoLogin, C, 60, 68, 54, 11, "自动登录", kStyleNone},
                                    {kRemember, C, 120, 68, 56, 11, "记住密码", kStyleNone},
                                    {kLoginButton, B, 22, 92, 40, 15, "登录", kStyleNone},
                                    {kRegisterButton, B, 80, 92, 40, 15, "注册", kStyleNone},
                                    {kHelpButton, B, 138, 92, 40, 15, "帮助", kStyleNone},
                                }});
        return true;
    }();
    (void)done;
    return kIddLogin;
}

}  // namespace

CLoginDlg::CLoginDlg(const std::string& userName, const std::string& password, QWidget* parent)
    : CCaptionDlg(RegisterLoginTemplate(), parent), m_userName(userName), m_password(password) {}

// When destroyed while a request is out, this pops the wait cursor that SetBusy(true) pushed;
// otherwise it returns at once.
CLoginDlg::~CLoginDlg() { SetBusy(false); }

bool CLoginDlg::OnInitDialog() {
    CCaptionDlg::OnInitDialog();
    // A small fixed dialog: minimise, but no maximise that would stretch it over the screen.
    ShowMaxButton(false);
    SetMaximizeAllowed(false);
    SetCaptionBand(28);
    SetRgnImage("Login");
    const std::pair<int, const char*> skins[] = {
        {kLoginButton, "popup_Login"}, {kRegisterButton, "popup_Reg"}, {kHelpButton, "popup_Help"}};
    for (auto [id, skin] : skins) {
        if (auto* b = Item<CKXButtonImage>(id)) TheSkins().AddBtnImage(b, skin);
    }
    LoadDefaultSkin();
    for (int id : {kAutoLogin, kRemember}) ApplySharedCheckStyle(Item<QCheckBox>(id));

    // A non-empty name passed in fills both edits and ticks 记住密码; with no name, the edits stay
    // empty and the box unticked.
    if (!m_userName.empty()) {
        SetDlgItemString(kNameEdit, m_userName);
        SetDlgItemString(kPasswordEdit, m_password);
        if (auto* remember = Item<QCheckBox>(kRemember)) remember->setChecked(true);
    }
    // Focus goes to the first field left to type: the name, or the password when a name is already
    // filled in.
    if (QWidget* first = GetDlgItem(m_userName.empty() ? kNameEdit : kPasswordEdit)) first->setFocus();
    return true;
}

bool CLoginDlg::OnCommand(int id) {
    switch (id) {
        case kLoginButton:
            StartLogin();
            return true;
        case kRegisterButton:
            OpenInBrowser(SiteUrl("/register.html"));
            return true;
        case kHelpButton:
            OpenInBrowser(SiteUrl("/article/8.html"));
            return true;
        default:
            return CCaptionDlg::OnCommand(id);
    }
}

// Enter takes the same command path as a click, so the busy check in StartLogin applies to both.
void CLoginDlg::OnOK() { SendCommand(kLoginButton); }

void CLoginDlg::StartLogin() {
    if (m_busy) return;  // one request per click
    const std::string name = GetDlgItemString(kNameEdit);
    const std::string password = GetDlgItemString(kPasswordEdit);
    if (name.empty()) {
        AppMessageBox(this, "请输入用户名！");
        return;
    }
    // If the request cannot start, nothing changes and the dialog stays editable, with no message.
    // Name and password are kept only once the request is out, so UserName() and Password() hold
    // what was sent.
    if (!m_request.Start(this, kMsgLoginAnswer, BuildLoginUrl(name, password))) return;
    m_userName = name;
    m_password = password;
    SetBusy(true);
}

bool CLoginDlg::OnMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) {
    // The worker posts the answer as this message, so OnLoginAnswer runs on the dialog's own
    // thread.
    if (msg == kMsgLoginAnswer) {
        OnLoginAnswer();
        return true;
    }
    return CCaptionDlg::OnMessage(msg, wParam, lParam, result);
}

void CLoginDlg::OnLoginAnswer() {
    // Busy is cleared first, so after either error box the controls are editable again for a
    // retry.
    SetBusy(false);
    // A transport failure and a refusal by the site get different messages, and both leave the
    // dialog open.
    if (m_request.Result() != qv::Result::Ok) {
        AppMessageBox(this, "网络问题，无法进行登录验证，请稍候重试！");
        return;
    }
    if (!IsLoginSuccess(m_request.Text())) {
        AppMessageBox(this, "用户名不存在或者用户名和密码不匹配\r\n，请检查后重新输入！");
        return;
    }
    const auto* remember = Item<QCheckBox>(kRemember);
    const bool keep = remember && remember->isChecked();
    // With 记住密码 unticked, empty strings are stored, which clears any earlier remembered values.
    // The password is stored only if storing the name succeeded, and the first failure code is
    // what the user sees.
    qv::HResult stored =
        StoreProtectedString(std::string("un_") + kCredentialTag, keep ? m_userName : std::string());
    if (qv::Succeeded(stored))
        stored = StoreProtectedString(std::string("ps_") + kCredentialTag, keep ? m_password : std::string());
    if (qv::Failed(stored)) AppMessageBox(this, CredentialSaveFailureText(stored));
    const auto* autoLogin = Item<QCheckBox>(kAutoLogin);
    // Auto-login is recorded whether or not credentials are remembered; an unticked or missing
    // check box writes false.
    SetSwitch(TheIni(), Switch::AutoLogin, autoLogin && autoLogin->isChecked());
    // The login stands; only the remembered choice is lost, and the user hears of it.
    if (TheIni().WriteIniFile() != 0) AppMessageBox(this, SettingsSaveFailureText(TheIni()));
    // The dialog ends with Ok even when saving the credentials or the settings failed.
    EndDialog(qv::DialogResult::Ok);
}

void CLoginDlg::SetBusy(bool busy) {
    // Repeated calls with the same state do nothing, which keeps setOverrideCursor and
    // restoreOverrideCursor paired one to one; Qt stacks override cursors.
    if (busy == m_busy) return;
    m_busy = busy;
    // The answer is read with what was entered at the click: nothing changes meanwhile.
    for (int id :
         {kNameEdit, kPasswordEdit, kAutoLogin, kRemember, kLoginButton, kRegisterButton, kHelpButton}) {
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(!busy);
    }
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}
