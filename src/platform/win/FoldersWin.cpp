/*
 * Finds the running executable's path and the user's data folder, tells whether a folder lies
 * under a system location, and tests whether a folder can be written. Folder lookups take an
 * environment variable first and fall back to the shell's known-folder path. The system check
 * normalises both paths and accepts the root itself or a path that continues from it at a
 * separator. Writability is decided by creating a hidden probe file that the system deletes when
 * its handle closes.
 */
#include "platform/Folders.h"

#include "platform/win/Win32.h"
#include "platform/win/WinText.h"

#include <shlobj.h>

#include <cwctype>

namespace qv::platform {

namespace {

// Returns an empty string when the lookup fails; the pointer is freed either way, since
// CoTaskMemFree ignores null.
std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring out;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) out = path;
    ::CoTaskMemFree(path);
    return out;
}

// The environment first, so that a test or a portable launcher can move the folder.
std::wstring EnvironmentOr(const wchar_t* name, REFKNOWNFOLDERID id) {
    std::wstring v = win::Environment(name);
    return v.empty() ? KnownFolder(id) : v;
}

// Stripping trailing backslashes and folding case lets "C:\Windows\" and "c:\windows" compare
// equal.
std::wstring Normalised(std::wstring path) {
    path = win::WithBackslashes(std::move(path));
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    for (wchar_t& c : path) c = static_cast<wchar_t>(std::towlower(c));
    return path;
}

bool IsAtOrBelow(const std::wstring& path, const std::wstring& root) {
    // An empty root, such as an unset ProgramW6432, matches nothing rather than everything.
    if (root.empty()) return false;
    const std::wstring p = Normalised(path), r = Normalised(root);
    // A root "c:\windows" matches "c:\windows\system32" but not "c:\windowsapps", because the
    // character right after the root must be a backslash.
    return p == r || (p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == L'\\');
}

}  // namespace

std::string ExecutablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A count equal to the buffer size means the path was cut short, so the loop retries with
        // a larger buffer.
        if (n < buffer.size()) {
            buffer.resize(n);
            return win::Narrow(buffer);
        }
        // Starting from MAX_PATH (260), seven truncations double the buffer to 33280, which passes
        // the limit and yields an empty path.
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string UserDataFolder() { return win::Narrow(EnvironmentOr(L"APPDATA", FOLDERID_RoamingAppData)); }

std::string UserConfigFolder() { return UserDataFolder(); }

bool IsSystemFolder(const std::string& folder) {
    const std::wstring path = win::Widen(folder);
    const std::wstring roots[] = {
        EnvironmentOr(L"ProgramFiles", FOLDERID_ProgramFiles),
        EnvironmentOr(L"ProgramFiles(x86)", FOLDERID_ProgramFilesX86),
        win::Environment(L"ProgramW6432"),
        EnvironmentOr(L"SystemRoot", FOLDERID_Windows),
    };
    for (const std::wstring& root : roots)
        if (IsAtOrBelow(path, root)) return true;
    return false;
}

bool CanWriteFolder(const std::string& folder) {
    if (folder.empty()) return false;
    // The rights of a folder are its access list, which only a try tells for sure.
    std::wstring probe = win::WithBackslashes(win::Widen(folder));
    // folder is not empty here, so back() is valid. The process id keeps concurrent probes from
    // colliding on CREATE_NEW, whose failure, like any other, reads as not writable.
    if (probe.back() != L'\\') probe += L'\\';
    probe += L".quorvia-write-probe-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE h =
        ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

}  // namespace qv::platform
