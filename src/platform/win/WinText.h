#pragma once

#include <string>
#include <system_error>

// Our text is UTF-8; Windows speaks UTF-16 through its W functions.
namespace qv::platform::win {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);
std::string Narrow(const wchar_t* utf16);

// The calling thread's last system error as an error code (never empty).
std::error_code LastError();
std::error_code SystemError(unsigned long code);

// "/" and "\" both as "\", as the shell functions want.
std::wstring WithBackslashes(std::wstring path);

// The value of an environment variable; empty when unset.
std::wstring Environment(const wchar_t* name);

}  // namespace qv::platform::win
