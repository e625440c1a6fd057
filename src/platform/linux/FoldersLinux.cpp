/*
 * Finds the running executable's path and the user's data and configuration folders, following the
 * XDG base-directory defaults from the environment. It also answers whether a folder lies under
 * /usr or /opt and whether the process may write to it.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Folders.h"

namespace qv::platform {

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    // An unset variable and an empty one both give the fallback. HOME falls back to /tmp.
    return v && *v ? std::string(v) : fallback;
}

std::string Home() { return EnvOr("HOME", "/tmp"); }

// The base-directory rules ignore a relative value: it would depend on the working folder.
std::string XdgFolder(const char* name, const std::string& fallback) {
    const std::string v = EnvOr(name, "");
    return !v.empty() && v[0] == '/' ? v : fallback;
}

}  // namespace

std::string ExecutablePath() {
    std::error_code ec;
    const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    // The /proc/self/exe link names the running executable. Failure gives the empty string.
    return ec ? std::string() : p.string();
}

std::string UserDataFolder() { return XdgFolder("XDG_DATA_HOME", Home() + "/.local/share"); }

std::string UserConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", Home() + "/.config"); }

bool IsSystemFolder(const std::string& folder) {
    std::string f = std::filesystem::path(folder).lexically_normal().string();
    while (!f.empty() && f.back() == '/') f.pop_back();
    // The trailing slash makes a prefix match whole components only: /usr and /usr/lib match,
    // /usrlocal does not.
    f += '/';
    for (const char* prefix : {"/usr/", "/opt/"})
        if (f.rfind(prefix, 0) == 0) return true;
    return false;
}

bool CanWriteFolder(const std::string& folder) {
    // An empty folder is refused before the call. access checks the real user's write permission.
    return !folder.empty() && ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace qv::platform
