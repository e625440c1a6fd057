/*
 * Opens web addresses and folders with the shell's default handler and shows a file selected in
 * its folder window. Each entry point widens and checks its input first, refusing non-web
 * addresses and paths that are neither drive-absolute nor UNC. ShowItemInFolder starts COM only
 * around the selection call. When selection fails, it opens the containing folder instead and
 * tells its callback which of the two happened.
 */
#include "platform/Shell.h"

#include "platform/win/Win32.h"
#include "platform/win/WinText.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

namespace qv::platform {

namespace {

std::error_code ShellOpen(const std::wstring& target) {
    // ShellExecute reports success as a value above 32.
    const auto rc = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // A result of 0 means the system ran out of memory or resources, so it becomes
    // ERROR_OUTOFMEMORY; other values at or below 32 are passed on as system error codes.
    return rc > 32 ? std::error_code()
                   : win::SystemError(static_cast<unsigned long>(rc == 0 ? ERROR_OUTOFMEMORY : rc));
}

bool IsAbsolute(const std::wstring& path) {
    // Accepts "C:\..." and "\\server\..." shapes; "C:foo", "\foo" and relative paths are refused.
    // Only the shape is checked, not whether the path exists.
    return (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') || path.rfind(L"\\\\", 0) == 0;
}

// The shell's folder view wants COM on the calling thread; it is left as the caller had it.
class CComScope {
public:
    // When the thread already has COM in the same model, the call returns S_FALSE, which SUCCEEDED
    // accepts, so the balancing CoUninitialize still runs; a different model fails and nothing is
    // undone.
    CComScope() : m_hr(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~CComScope() {
        if (SUCCEEDED(m_hr)) ::CoUninitialize();
    }
    CComScope(const CComScope&) = delete;
    CComScope& operator=(const CComScope&) = delete;

private:
    HRESULT m_hr;
};

}  // namespace

std::error_code OpenWebAddress(const std::string& url) {
    if (!IsWebAddress(url)) return std::make_error_code(std::errc::invalid_argument);
    return ShellOpen(win::Widen(url));
}

std::error_code OpenFolder(const std::string& folder) {
    const std::wstring path = win::WithBackslashes(win::Widen(folder));
    if (!IsAbsolute(path)) return std::make_error_code(std::errc::invalid_argument);
    return ShellOpen(path);
}

void ShowItemInFolder(const std::string& path, std::function<void(FolderShown)> done) {
    const std::wstring item = win::WithBackslashes(win::Widen(path));
    // A path that is not absolute returns without calling done.
    if (!IsAbsolute(item)) return;
    bool selected = false;
    {
        CComScope com;
        if (PIDLIST_ABSOLUTE pidl = ::ILCreateFromPathW(item.c_str())) {
            selected = SUCCEEDED(::SHOpenFolderAndSelectItems(pidl, 0, nullptr, 0));
            ::ILFree(pidl);
        }
    }
    if (!selected) {
        // Cutting after the last backslash opens the parent: "C:\dir\file.txt" opens "C:\dir\".
        const std::size_t cut = item.find_last_of(L'\\');
        (void)ShellOpen(cut == std::wstring::npos ? item : item.substr(0, cut + 1));
    }
    // done reports kSelected only when the shell selected the item; a fallback open, even one that
    // failed, reports kFolderOnly.
    if (done) done(selected ? FolderShown::kSelected : FolderShown::kFolderOnly);
}

}  // namespace qv::platform
