/*
 * Converts between UTF-8 and UTF-16 with two calls to each Win32 converter: the first asks for the
 * length, the second fills a buffer of exactly that size. A failed or empty conversion gives an
 * empty string. SystemError, LastError, WithBackslashes and Environment wrap other small Win32
 * chores.
 */
#include "platform/win/WinText.h"

#include "platform/win/Win32.h"

namespace qv::platform::win {

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Narrow(const std::wstring& utf16) {
    if (utf16.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                        nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr,
                          nullptr);
    return out;
}

std::string Narrow(const wchar_t* utf16) { return utf16 ? Narrow(std::wstring(utf16)) : std::string(); }

std::error_code SystemError(unsigned long code) {
    // A zero code would read as success in std::error_code, so it becomes ERROR_GEN_FAILURE.
    return {static_cast<int>(code ? code : ERROR_GEN_FAILURE), std::system_category()};
}

std::error_code LastError() { return SystemError(::GetLastError()); }

std::wstring WithBackslashes(std::wstring path) {
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

std::wstring Environment(const wchar_t* name) {
    const DWORD n = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return {};
    std::wstring out(n, L'\0');
    const DWORD got = ::GetEnvironmentVariableW(name, out.data(), n);
    // The sizing call counts the terminating null, so for "ab" n is 3 and got is 2, and the resize
    // drops the null. A got of n or more means the value grew between the calls, and the result is
    // then empty.
    out.resize(got < n ? got : 0);
    return out;
}

}  // namespace qv::platform::win
