/*
 * Implements CAtomicFile with POSIX calls. Open creates an exclusive temporary file, Write appends
 * to it, Commit syncs it, closes it and renames it over the target, and Discard removes what is
 * left. A non-empty m_tmp means this object still owns a temporary file to remove, and m_fd >= 0
 * means that file is open.
 */
#include "util/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "util/FileSystem.h"
#include "util/TextCodec.h"

CAtomicFile::~CAtomicFile() { Discard(); }

HRESULT CAtomicFile::Open(const std::string& path, unsigned mode) {
    // Reopening first drops any earlier temporary file.
    Discard();
    // The suffix is random for each thread; O_EXCL below makes a name clash fail instead of
    // sharing a file.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%016llx", static_cast<unsigned long long>(rng()));
    // Beside the target, within one file name's length however long the target's name is.
    const std::string name = BaseName(path);
    // The suffix is ".tmp" plus 16 hex digits, 20 bytes in all, so a 300-byte name is passed to
    // TruncateUtf8 with a room of 235.
    const std::size_t room = kFileNameMax - std::strlen(suffix);
    const std::string stem =
        name.size() <= room ? path : path.substr(0, path.size() - name.size()) + TruncateUtf8(name, room);
    const std::string tmp = stem + suffix;
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return HResultFromSystemError(errno);
    // The members are set only after open succeeds, so a failed Open leaves the object closed.
    m_path = path;
    m_tmp = tmp;
    m_fd = fd;
    // open() honours the umask; the caller's mode must hold exactly.
    if (::fchmod(fd, mode) != 0) {
        // errno is saved before Discard, whose close and unlink may overwrite it.
        const int err = errno;
        Discard();
        return HResultFromSystemError(err);
    }
    return S_OK;
}

HRESULT CAtomicFile::Write(const char* data, std::size_t size) {
    if (m_fd < 0) return E_FAIL;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0) {
            // A write interrupted by a signal is retried, and a partial write advances through the
            // rest.
            if (errno == EINTR) continue;
            return HResultFromSystemError(errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return S_OK;
}

HRESULT CAtomicFile::Commit() {
    if (m_fd < 0) return E_FAIL;
    // The first error is kept: an fsync failure outranks a later close failure, and no rename
    // follows either.
    int err = ::fsync(m_fd) == 0 ? 0 : errno;
    if (::close(m_fd) != 0 && err == 0) err = errno;
    m_fd = -1;
    if (err == 0 && ::rename(m_tmp.c_str(), m_path.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(m_tmp.c_str());
        m_tmp.clear();
        return HResultFromSystemError(err);
    }
    m_tmp.clear();
    // Make the rename itself durable.
    const std::string dir = DirName(m_path);
    // A bare file name has no folder part, so the current folder is synced; a failure there is
    // ignored, since the rename has already happened.
    const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return S_OK;
}

void CAtomicFile::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tmp.empty()) {
        ::unlink(m_tmp.c_str());
        m_tmp.clear();
    }
}
