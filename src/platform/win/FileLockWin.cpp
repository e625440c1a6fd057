#include "platform/FileLock.h"

#include "platform/win/Win32.h"
#include "platform/win/WinText.h"

namespace {

HANDLE AsHandle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

CFileLock::~CFileLock() {
    // Closing the handle drops the lock.
    if (m_handle != -1) ::CloseHandle(AsHandle(m_handle));
}

CFileLock::State CFileLock::Acquire(const std::string& path) {
    if (m_handle != -1) return State::kOurs;
    if (path.empty()) return State::kUnavailable;
    const std::wstring name = qv::platform::win::WithBackslashes(qv::platform::win::Widen(path));
    // Shared, so that a second process can open it and find the lock taken.
    // A link is opened as itself, so that it is seen for what it is.
    const HANDLE h = ::CreateFileW(
        name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return ::GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES ? State::kBlocked
                                                                             : State::kUnavailable;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        ::CloseHandle(h);
        return State::kBlocked;
    }
    OVERLAPPED at{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD err = ::GetLastError();
        ::CloseHandle(h);
        return err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING ? State::kTaken : State::kUnavailable;
    }
    m_handle = reinterpret_cast<std::intptr_t>(h);
    return State::kOurs;
}
