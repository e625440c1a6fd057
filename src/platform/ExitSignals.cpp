#include "platform/ExitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <QSocketNotifier>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Read by the handler only; set before the handlers are installed, cleared after they are gone.
volatile std::sig_atomic_t g_writeFd = -1;
int g_readFd = -1;
struct sigaction g_previous[3];
bool g_caught[3];  // false for a signal the program was started ignoring (nohup)

void OnSignal(int sig) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    // A full pipe already holds a pending signal: dropping this one loses nothing.
    [[maybe_unused]] const ssize_t n = ::write(g_writeFd, &byte, 1);
    errno = saved;
}

void RestoreHandlers() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (g_caught[i]) ::sigaction(kSignals[i], &g_previous[i], nullptr);
}

}  // namespace

CExitSignals::CExitSignals(std::function<void(int)> onExit) : m_onExit(std::move(onExit)) {
    int fds[2];
    if (g_readFd >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_readFd = fds[0];
    g_writeFd = fds[1];
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], nullptr, &g_previous[i]);
        g_caught[i] = g_previous[i].sa_handler != SIG_IGN;
        if (g_caught[i]) ::sigaction(kSignals[i], &action, nullptr);
    }
    m_notifier = new QSocketNotifier(g_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CExitSignals::OnReadable);
    m_installed = true;
}

CExitSignals::~CExitSignals() {
    if (!m_installed) return;
    if (!m_fired) RestoreHandlers();
    delete m_notifier;
    ::close(g_readFd);
    const int writeFd = g_writeFd;
    g_writeFd = -1;
    ::close(writeFd);
    g_readFd = -1;
}

void CExitSignals::OnReadable() {
    unsigned char buffer[16];
    int sig = 0;
    for (ssize_t n; (n = ::read(g_readFd, buffer, sizeof buffer)) > 0;) sig = buffer[n - 1];
    if (sig == 0 || m_fired) return;
    m_fired = true;
    // A second signal while the exit runs takes the default action.
    RestoreHandlers();
    if (m_onExit) m_onExit(sig);
}
