#pragma once

#include <string>

#include "platform/win/Win32.h"
#include "platform/win/WinText.h"

namespace qv::platform::win {

// True while `path` names the very file `file` has open (not deleted, not replaced).
inline bool StillNamed(HANDLE file, const std::string& path) {
    BY_HANDLE_FILE_INFORMATION open{};
    BY_HANDLE_FILE_INFORMATION named{};
    if (file == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(file, &open)) return false;
    // A file deleted while we hold it open keeps its name until the last handle goes; it
    // is gone all the same.
    FILE_STANDARD_INFO standard{};
    if (::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) &&
        standard.DeletePending)
        return false;
    const HANDLE other = ::CreateFileW(WithBackslashes(Widen(path)).c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    const bool ok = ::GetFileInformationByHandle(other, &named);
    ::CloseHandle(other);
    return ok && open.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
           open.nFileIndexHigh == named.nFileIndexHigh && open.nFileIndexLow == named.nFileIndexLow;
}

}  // namespace qv::platform::win
