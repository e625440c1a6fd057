/*
 * Writes into a file at given offsets through a handle that readers, writers and deleters may
 * share; a missing file is created and an existing one is never truncated. Each WriteAt gives its
 * own position, and StillAt tells whether the path still leads to the open file.
 */
#include "platform/FileWriter.h"

#include "platform/win/FileIdentity.h"
#include "platform/win/Win32.h"
#include "platform/win/WinText.h"

namespace qv::platform {

struct CFileWriter::Impl {
    HANDLE file = INVALID_HANDLE_VALUE;
};

CFileWriter::CFileWriter() : m_impl(std::make_unique<Impl>()) {}

CFileWriter::~CFileWriter() { Close(); }

bool CFileWriter::IsOpen() const { return m_impl->file != INVALID_HANDLE_VALUE; }

bool CFileWriter::StillAt(const std::string& path) const { return win::StillNamed(m_impl->file, path); }

void CFileWriter::Close() {
    if (IsOpen()) ::CloseHandle(m_impl->file);
    m_impl->file = INVALID_HANDLE_VALUE;
}

std::error_code CFileWriter::Open(const std::string& path) {
    Close();
    // OPEN_ALWAYS keeps existing content, so writes change the file in place.
    const HANDLE h =
        ::CreateFileW(win::WithBackslashes(win::Widen(path)).c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return win::LastError();
    m_impl->file = h;
    return {};
}

std::error_code CFileWriter::WriteAt(std::uint64_t offset, const char* data, std::size_t size) {
    if (!IsOpen()) return std::make_error_code(std::errc::bad_file_descriptor);
    while (size > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        // At most 1 GiB per call keeps the count within a DWORD; a 1.5 GiB write takes two calls.
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD put = 0;
        if (!::WriteFile(m_impl->file, data, chunk, &put, &at)) return win::LastError();
        // A call that succeeds with nothing written ends the loop as an I/O error instead of
        // spinning.
        if (put == 0) return std::make_error_code(std::errc::io_error);
        data += put;
        size -= put;
        offset += put;
    }
    return {};
}

}  // namespace qv::platform
