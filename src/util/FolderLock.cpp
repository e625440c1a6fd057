#include "util/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

CFolderLock::CFolderLock(std::string folder) : m_path(std::move(folder) + kFileName) {}

CFolderLock::~CFolderLock() {
    if (m_fd >= 0) ::close(m_fd);
}

CFolderLock::State CFolderLock::Acquire() {
    if (m_fd >= 0) return State::kOurs;
    const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return State::kUnavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? State::kTaken : State::kUnavailable;
    }
    m_fd = fd;
    return State::kOurs;
}
