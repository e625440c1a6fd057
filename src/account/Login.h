#pragma once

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
void SetLoggedIn(const std::string& userName, const std::string& password);
