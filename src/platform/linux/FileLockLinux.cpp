#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

CFileLock::~CFileLock() {
    if (m_handle >= 0) ::close(static_cast<int>(m_handle));
}

CFileLock::State CFileLock::Acquire(const std::string& path) {
    if (m_handle >= 0) return State::kOurs;
    if (path.empty()) return State::kUnavailable;
    // Never blocks, not even on a pipe planted under the name.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0600);
    // A lock file this account may only read (left on a medium now read-only, say) locks
    // as well, through a descriptor for reading.
    if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM))
        fd = ::open(path.c_str(), O_RDONLY | kFlags);
    if (fd < 0) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? State::kBlocked : State::kUnavailable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return State::kBlocked;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? State::kTaken : State::kUnavailable;
    }
    m_handle = fd;
    return State::kOurs;
}
