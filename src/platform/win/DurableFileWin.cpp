/*
 * Writes a file through a temporary sibling opened exclusively, then flushes it and swaps it into
 * place on Commit; Discard or destruction deletes the temporary instead. Calls go Open, Write,
 * Commit, and one object can be used again because Open first discards any earlier attempt.
 */
#include "platform/DurableFile.h"

#include "platform/DurableFileName.h"
#include "platform/win/Win32.h"
#include "platform/win/WinText.h"

namespace qv::platform {

struct CDurableFile::Impl {
    std::wstring path;
    std::wstring tmp;
    HANDLE file = INVALID_HANDLE_VALUE;
};

CDurableFile::CDurableFile() : m_impl(std::make_unique<Impl>()) {}

CDurableFile::~CDurableFile() { Discard(); }

bool CDurableFile::IsOpen() const { return m_impl->file != INVALID_HANDLE_VALUE; }

std::error_code CDurableFile::Open(const std::string& path, unsigned /*mode*/) {
    Discard();
    const std::wstring target = win::WithBackslashes(win::Widen(path));
    const std::wstring tmp = win::WithBackslashes(win::Widen(TemporaryNameBeside(path)));
    // Not shared: nobody reads a file that is still being written.
    const HANDLE h =
        ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CREATE_NEW fails when the temporary name already exists, so a leftover file is never written
    // into.
    if (h == INVALID_HANDLE_VALUE) return win::LastError();
    m_impl->path = target;
    m_impl->tmp = tmp;
    m_impl->file = h;
    return {};
}

std::error_code CDurableFile::Write(const char* data, std::size_t size) {
    if (!IsOpen()) return std::make_error_code(std::errc::bad_file_descriptor);
    while (size > 0) {
        // WriteFile takes a DWORD count, so writes go in pieces of at most 2^30 bytes; a 3 GiB
        // buffer takes three calls.
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(m_impl->file, data, chunk, &written, nullptr)) return win::LastError();
        data += written;
        size -= written;
    }
    return {};
}

std::error_code CDurableFile::Commit() {
    if (!IsOpen()) return std::make_error_code(std::errc::bad_file_descriptor);
    std::error_code ec;
    if (!::FlushFileBuffers(m_impl->file)) ec = win::LastError();
    // The handle is closed even after a failed flush, and the first error is the one kept.
    if (!::CloseHandle(m_impl->file) && !ec) ec = win::LastError();
    m_impl->file = INVALID_HANDLE_VALUE;
    if (!ec) {
        // ReplaceFileW keeps the target's identity (its rights, its links); a first write
        // has no target to replace, and a move through the cache's write-through puts it there.
        const bool exists = ::GetFileAttributesW(m_impl->path.c_str()) != INVALID_FILE_ATTRIBUTES;
        const bool replaced = exists ? ::ReplaceFileW(m_impl->path.c_str(), m_impl->tmp.c_str(), nullptr,
                                                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                                     : false;
        // Also reached when ReplaceFileW fails, so the move is a second attempt over the existing
        // target.
        if (!replaced && !::MoveFileExW(m_impl->tmp.c_str(), m_impl->path.c_str(),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            ec = win::LastError();
    }
    // On any error the temporary is deleted; on success it has become the target, and clearing tmp
    // keeps Discard from deleting anything.
    if (ec) ::DeleteFileW(m_impl->tmp.c_str());
    m_impl->tmp.clear();
    return ec;
}

void CDurableFile::Discard() {
    if (IsOpen()) {
        ::CloseHandle(m_impl->file);
        m_impl->file = INVALID_HANDLE_VALUE;
    }
    if (!m_impl->tmp.empty()) {
        ::DeleteFileW(m_impl->tmp.c_str());
        m_impl->tmp.clear();
    }
}

}  // namespace qv::platform
