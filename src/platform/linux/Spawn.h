#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace qv::platform::xdg {

// posix_spawn's file actions, released however the caller leaves.
class CSpawnActions {
public:
    CSpawnActions() { posix_spawn_file_actions_init(&m_actions); }
    ~CSpawnActions() { posix_spawn_file_actions_destroy(&m_actions); }
    CSpawnActions(const CSpawnActions&) = delete;
    CSpawnActions& operator=(const CSpawnActions&) = delete;

    posix_spawn_file_actions_t* Get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

// Starts `program` (a path, or a name looked up on the search path) with `args`, each one
// argument whatever it holds, and our environment. It gets standard input, output and
// error (as `actions` leave them) and no other descriptor of ours: sockets, the instance
// channel, open books and the lock stay ours even where they lack close-on-exec. 0, or
// the errno value that kept it from starting (exec failures included).
int Spawn(const std::string& program, const std::vector<std::string>& args, CSpawnActions& actions,
          pid_t& pid);

}  // namespace qv::platform::xdg
