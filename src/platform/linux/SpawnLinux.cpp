#include "platform/linux/Spawn.h"

extern char** environ;

namespace qv::platform::xdg {

int Spawn(const std::string& program, const std::vector<std::string>& args, CSpawnActions& actions,
          pid_t& pid) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // After the caller's own actions, which may have put a descriptor on 0-2.
    posix_spawn_file_actions_addclosefrom_np(actions.Get(), 3);
    return ::posix_spawnp(&pid, program.c_str(), actions.Get(), nullptr, argv.data(), environ);
}

}  // namespace qv::platform::xdg
