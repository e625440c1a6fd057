#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/Process.h"
#include "platform/linux/Spawn.h"

namespace qv::platform {

namespace {

// Its standard input is empty: a started program never reads our terminal.
int SpawnQuiet(const std::string& program, const std::vector<std::string>& args, pid_t& pid) {
    xdg::CSpawnActions actions;
    posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", 0, 0);
    return xdg::Spawn(program, args, actions, pid);
}

}  // namespace

std::error_code StartDetached(const std::string& program, const std::vector<std::string>& args) {
    pid_t pid = 0;
    if (const int err = SpawnQuiet(program, args, pid); err != 0) return {err, std::generic_category()};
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
    if (SpawnQuiet(program, args, pid) != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qv::platform
