#include "platform/Process.h"

#include "platform/win/Win32.h"
#include "platform/win/WinText.h"

namespace qv::platform {

namespace {

// One argument as the C runtime's parser (CommandLineToArgvW) reads it back: quoted when
// it holds a space, a tab or a quote or is empty; backslashes count only before a quote.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t slashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        if (c == L'"')
            line.append(slashes * 2 + 1, L'\\');
        else
            line.append(slashes, L'\\');
        slashes = 0;
        line += c;
    }
    line.append(slashes * 2, L'\\');
    line += L'"';
}

struct Started {
    HANDLE process = nullptr;
    std::error_code error;
};

Started Start(const std::string& program, const std::vector<std::string>& args) {
    std::wstring line;
    AppendQuoted(line, win::Widen(program));
    for (const std::string& a : args) {
        line += L' ';
        AppendQuoted(line, win::Widen(a));
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // No inherited handles: the child gets none of ours, as the null standard input here.
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, nullptr,
                          nullptr, &si, &pi))
        return {nullptr, win::LastError()};
    ::CloseHandle(pi.hThread);
    return {pi.hProcess, {}};
}

}  // namespace

std::error_code StartDetached(const std::string& program, const std::vector<std::string>& args) {
    const Started s = Start(program, args);
    if (s.process) ::CloseHandle(s.process);
    return s.error;
}

std::error_code MakeRunnable(const std::string& path) {
    if (::GetFileAttributesW(win::WithBackslashes(win::Widen(path)).c_str()) == INVALID_FILE_ATTRIBUTES)
        return win::LastError();
    return {};
}

int RunAndWait(const std::string& program, const std::vector<std::string>& args) {
    const Started s = Start(program, args);
    if (!s.process) return -1;
    DWORD code = 0;
    const bool ok =
        ::WaitForSingleObject(s.process, INFINITE) == WAIT_OBJECT_0 && ::GetExitCodeProcess(s.process, &code);
    ::CloseHandle(s.process);
    return ok ? static_cast<int>(code) : -1;
}

}  // namespace qv::platform
