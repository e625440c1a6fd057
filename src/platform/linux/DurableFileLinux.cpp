/*
 * Writes a file so that readers see either its old content or the complete new one. Open creates a
 * fresh temporary file beside the target, Write appends to it, and Commit flushes it, renames it
 * over the target and flushes the folder. Discard, also run by the destructor and by each new
 * Open, closes and deletes any unfinished temporary file, so an object dropped without Commit
 * leaves the target as it was.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/DurableFile.h"
#include "platform/DurableFileName.h"

namespace qv::platform {

namespace {

std::error_code Errno(int err) { return {err, std::generic_category()}; }

}  // namespace

struct CDurableFile::Impl {
    std::string path;
    std::string tmp;
    int fd = -1;
};

CDurableFile::CDurableFile() : m_impl(std::make_unique<Impl>()) {}

CDurableFile::~CDurableFile() { Discard(); }

bool CDurableFile::IsOpen() const { return m_impl->fd >= 0; }

std::error_code CDurableFile::Open(const std::string& path, unsigned mode) {
    Discard();
    const std::string tmp = TemporaryNameBeside(path);
    const bool exact = mode != kFileModeFromUmask;
    // O_EXCL refuses a file already under the temporary name instead of writing into it. With the
    // umask mode, 0666 is reduced by the umask.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exact ? mode : 0666);
    if (fd < 0) return Errno(errno);
    m_impl->path = path;
    m_impl->tmp = tmp;
    m_impl->fd = fd;
    // open() honours the umask; a mode asked for must hold exactly.
    if (exact && ::fchmod(fd, mode) != 0) {
        const int err = errno;
        Discard();
        return Errno(err);
    }
    return {};
}

std::error_code CDurableFile::Write(const char* data, std::size_t size) {
    if (!IsOpen()) return std::make_error_code(std::errc::bad_file_descriptor);
    // write may take only part of the buffer or be interrupted by a signal, so the loop continues
    // from where it stopped.
    while (size > 0) {
        const ssize_t n = ::write(m_impl->fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Errno(errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

std::error_code CDurableFile::Commit() {
    if (!IsOpen()) return std::make_error_code(std::errc::bad_file_descriptor);
    // The first failure among fsync, close and rename is the one reported. The descriptor counts
    // as closed even when close fails. On any failure the temporary file is deleted and the target
    // keeps its old content.
    int err = ::fsync(m_impl->fd) == 0 ? 0 : errno;
    if (::close(m_impl->fd) != 0 && err == 0) err = errno;
    m_impl->fd = -1;
    if (err == 0 && ::rename(m_impl->tmp.c_str(), m_impl->path.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(m_impl->tmp.c_str());
        m_impl->tmp.clear();
        return Errno(err);
    }
    m_impl->tmp.clear();
    // Make the rename itself durable.
    const auto cut = m_impl->path.find_last_of('/');
    // For data/a.cfg the folder is data/; a bare name means the working folder.
    const std::string dir = cut == std::string::npos ? "." : m_impl->path.substr(0, cut + 1);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The file is already in place at this point, so a folder that cannot be opened or synced does
    // not turn the commit into a failure.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

void CDurableFile::Discard() {
    if (m_impl->fd >= 0) {
        ::close(m_impl->fd);
        m_impl->fd = -1;
    }
    if (!m_impl->tmp.empty()) {
        ::unlink(m_impl->tmp.c_str());
        m_impl->tmp.clear();
    }
}

}  // namespace qv::platform
