#include "platform/DurableFile.h"
#include "platform/win/Win32.h"
#include "platform/win/WinText.h"

namespace qv::platform {

std::error_code CopyFileDurably(const std::string& from, const std::string& to) {
    const std::wstring target = win::WithBackslashes(win::Widen(to));
    if (!::CopyFileW(win::WithBackslashes(win::Widen(from)).c_str(), target.c_str(), FALSE))
        return win::LastError();
    // The source may go next: the copy must be on the disk, not in a cache. Flushing needs
    // write access, which a read-only copy (of a read-only source) gives only for a moment.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    if (readOnly) ::SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    std::error_code ec;
    const HANDLE h = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        ec = win::LastError();
    } else {
        if (!::FlushFileBuffers(h)) ec = win::LastError();
        ::CloseHandle(h);
    }
    if (readOnly) ::SetFileAttributesW(target.c_str(), attributes);
    return ec;
}

std::error_code RenameNoReplace(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING an existing target fails the move.
    if (!::MoveFileExW(win::WithBackslashes(win::Widen(from)).c_str(),
                       win::WithBackslashes(win::Widen(to)).c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS)
            return std::make_error_code(std::errc::file_exists);
        return win::SystemError(err);
    }
    return {};
}

}  // namespace qv::platform
