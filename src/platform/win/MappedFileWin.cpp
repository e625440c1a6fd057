/*
 * Maps a whole file read-only into memory and exposes the mapped bytes and their count. Impl holds
 * the view, its size and an open flag. Open first unmaps anything held and rejects folders and
 * non-disk handles. It then maps the file and closes both the file and the mapping handles,
 * keeping only the view. An empty file opens with a null view and a size of zero.
 */
#include "platform/MappedFile.h"

#include "platform/win/Win32.h"
#include "platform/win/WinText.h"

namespace qv::platform {

struct CMappedFile::Impl {
    const void* view = nullptr;
    std::size_t size = 0;
    bool open = false;

    // Resets all three fields together, so after a failed Open data() is null, size() is zero and
    // IsOpen() is false.
    void Unmap() {
        if (view) ::UnmapViewOfFile(view);
        view = nullptr;
        size = 0;
        open = false;
    }
};

CMappedFile::CMappedFile() : m_impl(std::make_unique<Impl>()) {}

CMappedFile::~CMappedFile() { m_impl->Unmap(); }

std::error_code CMappedFile::Open(const std::string& path) {
    m_impl->Unmap();
    // A folder does not open without backup semantics: it fails here as access denied,
    // so the attributes tell it apart first.
    const std::wstring wide = win::WithBackslashes(win::Widen(path));
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::make_error_code(std::errc::invalid_argument);
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return win::LastError();
    std::error_code ec;
    LARGE_INTEGER length{};
    // Pipes, consoles and other non-disk handles are refused with invalid_argument before any
    // mapping is tried.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ec = std::make_error_code(std::errc::invalid_argument);
    } else if (!::GetFileSizeEx(file, &length)) {
        ec = win::LastError();
    } else if (length.QuadPart > 0) {
        // An empty file cannot be mapped; it is just an empty view. The view outlives
        // both handles.
        const HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (!mapping) {
            ec = win::LastError();
        } else {
            m_impl->view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            if (!m_impl->view) ec = win::LastError();
            ::CloseHandle(mapping);
        }
        // The size is recorded only once the view exists, so it never describes a missing view.
        if (!ec) m_impl->size = static_cast<std::size_t>(length.QuadPart);
    }
    ::CloseHandle(file);
    // An empty file counts as open too, with data() null and size() zero.
    m_impl->open = !ec;
    return ec;
}

bool CMappedFile::IsOpen() const { return m_impl->open; }

const unsigned char* CMappedFile::data() const { return static_cast<const unsigned char*>(m_impl->view); }

std::size_t CMappedFile::size() const { return m_impl->size; }

}  // namespace qv::platform
