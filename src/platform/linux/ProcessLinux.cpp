#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/Process.h"

extern char** environ;

namespace qv::platform {

namespace {

// 0, or the errno value that kept the program from starting (exec failures included).
int Spawn(const std::string& program, const std::vector<std::string>& args, pid_t& pid) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

}  // namespace

std::error_code StartDetached(const std::string& program, const std::vector<std::string>& args) {
    pid_t pid = 0;
    if (const int err = Spawn(program, args, pid); err != 0) return {err, std::generic_category()};
    // A waiter that lives exactly as long as the child, so no zombie is left behind.
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

std::error_code MakeRunnable(const std::string& path) {
    if (::chmod(path.c_str(), 0700) != 0) return {errno, std::generic_category()};
    return {};
}

int RunAndWait(const std::string& program, const std::vector<std::string>& args) {
    pid_t pid = 0;
    if (Spawn(program, args, pid) != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qv::platform
