#pragma once

#include <string>

#include "net/TextRequest.h"
#include "ui/CaptionDlg.h"

// The login dialog (103): user name, password, "自动登录" and "记住密码", and the log-in,
// register and help buttons. The log-in button asks the site; while the answer is out the
// dialog stays modal but not frozen: its controls are disabled, the cursor is busy and it
// cannot be closed. After a successful login it stores (or clears) the remembered
// credentials, writes "autoLogin" and ends with qv::DialogResult::Ok; the entered name and password are
// then in UserName() and Password().
class CLoginDlg : public CCaptionDlg {
    Q_OBJECT
public:
    CLoginDlg(const std::string& userName, const std::string& password, QWidget* parent = nullptr);
    ~CLoginDlg() override;

    const std::string& UserName() const { return m_userName; }
    const std::string& Password() const { return m_password; }
    // True while the login request runs.
    bool IsBusy() const { return m_busy; }

    bool CanClose() override { return !m_busy; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool OnMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) override;
    // Enter presses the default button, the log-in button.
    void OnOK() override;

private:
    void StartLogin();
    void OnLoginAnswer();
    void SetBusy(bool busy);

    std::string m_userName;
    std::string m_password;
    CTextRequest m_request;
    bool m_busy = false;
};
