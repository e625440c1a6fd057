#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

CFileLock::~CFileLock() {
    if (m_handle >= 0) ::close(static_cast<int>(m_handle));
}

CFileLock::State CFileLock::Acquire(const std::string& path) {
    if (m_handle >= 0) return State::kOurs;
    if (path.empty()) return State::kUnavailable;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return State::kUnavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? State::kTaken : State::kUnavailable;
    }
    m_handle = fd;
    return State::kOurs;
}
