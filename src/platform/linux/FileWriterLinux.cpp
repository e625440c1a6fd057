/*
 * Wraps one read-write descriptor for positional writes. Open creates the file if needed but never
 * truncates it, so content outside the written ranges stays. WriteAt writes a whole buffer at an
 * offset. StillAt tells whether the path still names the open file.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileWriter.h"
#include "platform/linux/FileIdentity.h"

namespace qv::platform {

struct CFileWriter::Impl {
    int fd = -1;
};

CFileWriter::CFileWriter() : m_impl(std::make_unique<Impl>()) {}

CFileWriter::~CFileWriter() { Close(); }

bool CFileWriter::IsOpen() const { return m_impl->fd >= 0; }

bool CFileWriter::StillAt(const std::string& path) const { return posix::StillNamed(m_impl->fd, path); }

void CFileWriter::Close() {
    if (m_impl->fd >= 0) ::close(m_impl->fd);
    m_impl->fd = -1;
}

std::error_code CFileWriter::Open(const std::string& path) {
    Close();
    // Mode 0666 is reduced by the umask. Without O_TRUNC an existing file keeps its length.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return {errno, std::generic_category()};
    m_impl->fd = fd;
    return {};
}

std::error_code CFileWriter::WriteAt(std::uint64_t offset, const char* data, std::size_t size) {
    if (m_impl->fd < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    // pwrite leaves the descriptor's offset alone, so no seek is needed. Partial writes and
    // interrupted calls resume where they stopped. A zero-byte write counts as an I/O error so the
    // loop cannot spin.
    while (size > 0) {
        const ssize_t n = ::pwrite(m_impl->fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {errno, std::generic_category()};
        if (n == 0) return std::make_error_code(std::errc::io_error);
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return {};
}

}  // namespace qv::platform
