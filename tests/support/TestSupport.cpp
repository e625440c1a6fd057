/*
 * Holds POSIX helpers shared by the test programs: temp folders, polling with optional Qt event
 * pumping, whole-file I/O, a loopback port, spawning without a shell, and a conf.ini body. In
 * ChildProcess the constructor spawns and Running polls with a non-blocking waitpid, recording the
 * status once. Wait polls Running through WaitFor, and the destructor kills and reaps whatever is
 * unreaped. m_reaped stops signals to a pid that was already reaped.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <QCoreApplication>

// Read by ChildProcess to copy this process's environment into the child.
extern char** environ;

namespace testsupport {

TempDir::TempDir(bool worldReadable) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quorvia-test-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, hence the mutable string, and creates the folder with
    // mode 0700 unless widened below.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
    if (worldReadable) ::chmod(m_path.c_str(), 0755);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests make folders read-only on purpose; give write back so removal works.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        ::chmod(it->path().c_str(), 0700);
    ::chmod(m_path.c_str(), 0700);
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ec);
}

bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout, bool pumpQt) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (pred()) return true;
        // After the deadline the predicate gets one last check, so a condition that came true
        // during the final sleep still counts.
        if (std::chrono::steady_clock::now() >= deadline) return pred();
        // Pumping needs a QCoreApplication; without one this sleeps instead. Each pass takes about
        // 10 ms either way.
        if (pumpQt && QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

static std::string EnvOr(const char* name, const char* def) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset and yields the macro default.
    return v && *v ? v : def;
}

std::string BinDir() { return EnvOr("QUORVIA_BIN_DIR", QUORVIA_TEST_BIN_DIR); }
std::string SourceDir() { return EnvOr("QUORVIA_SOURCE_DIR", QUORVIA_TEST_SOURCE_DIR); }

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    // Checked after the write, so both a failed open and a failed write throw.
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened yields an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int FreeTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname reads the chosen port back before the socket is
    // closed.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& extraEnv,
                           const std::string& outputFile) {
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        // Entries whose key appears in extraEnv are dropped, so the override below replaces them
        // instead of duplicating them.
        if (!extraEnv.count(key)) envStore.push_back(entry);
    }
    for (const auto& [k, v] : extraEnv) envStore.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : envStore) envp.push_back(s.data());
    envp.push_back(nullptr);
    // argv[0] is the program as given.
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argStore) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin is /dev/null. With an output file, stdout is truncated into it and stderr joins it;
    // otherwise both are inherited.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!outputFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    // posix_spawnp searches PATH. On failure the pid is -1, so started is false and Wait returns
    // -1.
    if (posix_spawnp(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    // An unreaped child is killed and waited for, blocking until it is gone.
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool ChildProcess::Running() {
    if (m_pid <= 0 || m_reaped) return false;
    // WNOHANG returns 0 while the child runs. The status is stored only when this call reaps it.
    if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
        m_reaped = true;
        return false;
    }
    return true;
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (m_pid <= 0) return -1;
    WaitFor([this] { return !Running(); }, timeout);
    // On timeout the child keeps running; it is killed only by Kill or the destructor.
    if (!m_reaped) return -1;
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

void ChildProcess::Kill(int sig) {
    if (m_pid > 0 && !m_reaped) ::kill(m_pid, sig);
}

std::string LoopbackConfIni(const std::string& siteRoot, const std::string& extraLines) {
    return "[CONFIG]\r\nsiteRoot=" + siteRoot + "\r\ntrackerUrl=" + siteRoot +
           "/announce\r\nquickReadUrl=" + siteRoot + "/quickread/\r\nDHT=0\r\nUPnP=0\r\nLSD=0\r\n" +
           extraLines;
}

}  // namespace testsupport
