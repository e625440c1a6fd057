/*
 * Reads a file at given offsets through a handle that others may keep writing, renaming or
 * deleting. It can also report whether the path still leads to the open file and whether a range
 * may hold data. Each ReadAt gives its own position in an OVERLAPPED, so no shared file pointer is
 * moved.
 */
#include "platform/FileReader.h"

#include "platform/win/FileIdentity.h"
#include "platform/win/Win32.h"
#include "platform/win/WinText.h"

#include <winioctl.h>

namespace qv::platform {

struct CFileReader::Impl {
    HANDLE file = INVALID_HANDLE_VALUE;
};

CFileReader::CFileReader() : m_impl(std::make_unique<Impl>()) {}

CFileReader::~CFileReader() { Close(); }

bool CFileReader::IsOpen() const { return m_impl->file != INVALID_HANDLE_VALUE; }

bool CFileReader::StillAt(const std::string& path) const { return win::StillNamed(m_impl->file, path); }

void CFileReader::Close() {
    if (IsOpen()) ::CloseHandle(m_impl->file);
    m_impl->file = INVALID_HANDLE_VALUE;
}

std::error_code CFileReader::Open(const std::string& path, Access access) {
    Close();
    // Others may go on writing the file (the kernel does while it downloads).
    const DWORD flags = access == Access::kSequential ? FILE_FLAG_SEQUENTIAL_SCAN : FILE_FLAG_RANDOM_ACCESS;
    const HANDLE h = ::CreateFileW(win::WithBackslashes(win::Widen(path)).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return win::LastError();
    m_impl->file = h;
    return {};
}

std::error_code CFileReader::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) {
    if (!IsOpen()) return std::make_error_code(std::errc::bad_file_descriptor);
    while (size > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        // Pieces of at most 1 GiB keep the count within a DWORD.
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD got = 0;
        if (!::ReadFile(m_impl->file, buffer, chunk, &got, &at)) {
            // Reading past the end is an I/O error: the caller asked for bytes the file does not
            // have.
            if (::GetLastError() == ERROR_HANDLE_EOF) return std::make_error_code(std::errc::io_error);
            return win::LastError();
        }
        // A read that returns zero bytes would otherwise make the loop spin forever.
        if (got == 0) return std::make_error_code(std::errc::io_error);
        buffer += got;
        size -= got;
        offset += got;
    }
    return {};
}

bool CFileReader::MayHoldData(std::uint64_t offset, std::uint64_t size) {
    if (!IsOpen()) return false;
    LARGE_INTEGER length{};
    // When the size cannot be read, the range is assumed to hold data.
    if (!::GetFileSizeEx(m_impl->file, &length)) return true;
    // An offset at or past the end holds nothing.
    if (offset >= static_cast<std::uint64_t>(length.QuadPart)) return false;
    FILE_ALLOCATED_RANGE_BUFFER query{};
    query.FileOffset.QuadPart = static_cast<LONGLONG>(offset);
    query.Length.QuadPart = static_cast<LONGLONG>(size);
    FILE_ALLOCATED_RANGE_BUFFER ranges[1]{};
    DWORD bytes = 0;
    // Only a sparse file can have holes; one answer with a range is enough to know.
    if (::DeviceIoControl(m_impl->file, FSCTL_QUERY_ALLOCATED_RANGES, &query, sizeof query, ranges,
                          sizeof ranges, &bytes, nullptr))
        return bytes > 0;
    // A failed query, including ERROR_MORE_DATA when more than one range would answer, counts as
    // data.
    return true;
}

}  // namespace qv::platform
