#pragma once

#include <functional>
#include <string>

// The login request: site root + "/login.php?un=" + the user name percent-encoded + "&pass="
// + Md5Hex(password). Holds a password digest: never log or print it.
std::string BuildLoginUrl(const std::string& userName, const std::string& password);

// MD5 of the text's bytes as 32 lower-case hex digits.
std::string Md5Hex(const std::string& text);

// True exactly when the answer, trimmed of white space at both ends, is "<result>1</result>".
bool IsLoginSuccess(const std::string& answer);

// The logged-in user name and password: empty until a login succeeds, then kept for the
// rest of the run. UI thread only.
const std::string& LoggedInUserName();
const std::string& LoggedInPassword();
// Stores the name and password, then calls every CLoginListener with the new name.
void SetLoggedIn(const std::string& userName, const std::string& password);

// Tells its owner each time SetLoggedIn runs, with the logged-in name. Windows created
// before any login can finish (the share panel's publisher field) keep one as a member:
//   CLoginListener m_login{[this](const std::string& name) { ShowName(name); }};
// Registration and calls happen on the UI thread, like SetLoggedIn; the destructor
// unregisters, also from inside a call.
class CLoginListener {
public:
    explicit CLoginListener(std::function<void(const std::string& userName)> onChange);
    ~CLoginListener();
    CLoginListener(const CLoginListener&) = delete;
    CLoginListener& operator=(const CLoginListener&) = delete;

private:
    friend void SetLoggedIn(const std::string&, const std::string&);
    std::function<void(const std::string&)> m_onChange;
};
