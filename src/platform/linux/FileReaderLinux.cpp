/*
 * Wraps one read-only descriptor for positional reads. Open replaces any earlier descriptor.
 * ReadAt fills a whole buffer from an offset. MayHoldData asks the file system whether a range has
 * data rather than a hole. StillAt tells whether the path still names the open file.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileReader.h"
#include "platform/linux/FileIdentity.h"

namespace qv::platform {

struct CFileReader::Impl {
    int fd = -1;
};

CFileReader::CFileReader() : m_impl(std::make_unique<Impl>()) {}

CFileReader::~CFileReader() { Close(); }

bool CFileReader::IsOpen() const { return m_impl->fd >= 0; }

bool CFileReader::StillAt(const std::string& path) const { return posix::StillNamed(m_impl->fd, path); }

void CFileReader::Close() {
    if (m_impl->fd >= 0) ::close(m_impl->fd);
    m_impl->fd = -1;
}

std::error_code CFileReader::Open(const std::string& path, Access access) {
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {errno, std::generic_category()};
    // The sequential hint only tunes read-ahead. Its result is ignored, since reading works
    // without it.
    if (access == Access::kSequential) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_impl->fd = fd;
    return {};
}

std::error_code CFileReader::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) {
    if (m_impl->fd < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    while (size > 0) {
        const ssize_t n = ::pread(m_impl->fd, buffer, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {errno, std::generic_category()};
        // Reaching end of file before the buffer is full is an I/O error, so a caller asking for N
        // bytes gets all N or a failure.
        if (n == 0) return std::make_error_code(std::errc::io_error);
        buffer += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return {};
}

bool CFileReader::MayHoldData(std::uint64_t offset, std::uint64_t size) {
    if (m_impl->fd < 0) return false;
    // SEEK_DATA gives the first data offset at or after `offset`. Example: offset 4096 and size
    // 4096, with data first found at 12288, gives false. A failed lseek, such as a hole running to
    // the end, also gives false.
    const off_t at = ::lseek(m_impl->fd, static_cast<off_t>(offset), SEEK_DATA);
    return at >= 0 && static_cast<std::uint64_t>(at) < offset + size;
}

}  // namespace qv::platform
