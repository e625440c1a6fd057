/*
 * Runs a helper program joined to this process by one socket pair. The helper's standard input and
 * output are both its end of the pair, and this side sends and receives on the other end. Stop
 * kills the helper and shuts the socket down. The destructor then reaps the child and closes the
 * descriptor. Each object runs one helper at a time.
 */
#include "platform/HelperProcess.h"
#include "platform/linux/Spawn.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {
constexpr int kBackgroundNice = 15;
}  // namespace

CHelperProcess::~CHelperProcess() {
    Stop();
    if (m_pid > 0) {
        // Reaps the killed child so no zombie is left, retrying when a signal interrupts the wait.
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_fd >= 0) ::close(m_fd);
}

bool CHelperProcess::Start(const std::string& program, const std::vector<std::string>& args,
                           bool background) {
    // A second Start while a helper runs is refused.
    if (m_pid > 0) return false;
    int fds[2];
    // Close-on-exec: no other child of ours may hold the helper's input open.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    qv::platform::xdg::CSpawnActions actions;
    posix_spawn_file_actions_adddup2(actions.Get(), fds[1], 0);
    posix_spawn_file_actions_adddup2(actions.Get(), fds[1], 1);
    pid_t pid = 0;
    const int rc = qv::platform::xdg::Spawn(program, args, actions, pid);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }
    m_fd = fds[0];
    m_pid = pid;
    // Its main thread renders; the threads it starts later take the same priority.
    if (background) ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), kBackgroundNice);
    return true;
}

bool CHelperProcess::Send(const void* data, std::size_t size) {
    if (m_fd < 0) return false;
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        // No SIGPIPE when the helper has died: the caller hears false instead.
        const ssize_t n = ::send(m_fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::size_t CHelperProcess::Receive(void* buffer, std::size_t size) {
    if (m_fd < 0) return 0;
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, size, 0);
        if (n < 0 && errno == EINTR) continue;
        // End of stream and any error both give 0, so callers cannot tell them apart. A short
        // count is normal on a stream socket.
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

void CHelperProcess::Stop() {
    // SIGKILL cannot be caught or ignored. The shutdown makes a Receive blocked on the socket
    // return 0.
    if (m_pid > 0) ::kill(m_pid, SIGKILL);
    if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
}
