/*
 * Maps a whole regular file read-only into memory. data and size stay valid until the next Open or
 * destruction, which unmap them. An empty file opens successfully with a null data pointer and
 * size zero.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/MappedFile.h"

namespace qv::platform {

struct CMappedFile::Impl {
    void* data = nullptr;
    std::size_t size = 0;
    bool open = false;

    void Unmap() {
        if (data) ::munmap(data, size);
        data = nullptr;
        size = 0;
        open = false;
    }
};

CMappedFile::CMappedFile() : m_impl(std::make_unique<Impl>()) {}

CMappedFile::~CMappedFile() { m_impl->Unmap(); }

std::error_code CMappedFile::Open(const std::string& path) {
    // The earlier mapping is released first, so a failed Open leaves the object closed.
    m_impl->Unmap();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {errno, std::generic_category()};
    std::error_code ec;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ec = {errno, std::generic_category()};
    } else if (!S_ISREG(st.st_mode)) {
        ec = std::make_error_code(std::errc::invalid_argument);
    } else if (st.st_size > 0) {
        // The mapping outlives the descriptor.
        void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        // A failed mmap leaves data null and size zero.
        if (p == MAP_FAILED) {
            ec = {errno, std::generic_category()};
        } else {
            m_impl->data = p;
            m_impl->size = static_cast<std::size_t>(st.st_size);
        }
    }
    ::close(fd);
    // IsOpen is true only when no step failed, the empty-file case included.
    m_impl->open = !ec;
    return ec;
}

bool CMappedFile::IsOpen() const { return m_impl->open; }

const unsigned char* CMappedFile::data() const { return static_cast<const unsigned char*>(m_impl->data); }

std::size_t CMappedFile::size() const { return m_impl->size; }

}  // namespace qv::platform
