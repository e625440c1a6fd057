#include "util/AppPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "util/FileSystem.h"

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string Home() { return EnvOr("HOME", "/tmp"); }

}  // namespace

std::string GetExePath() {
    std::error_code ec;
    const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string XdgConfigHome() { return EnvOr("XDG_CONFIG_HOME", Home() + "/.config"); }

std::string XdgDataHome() { return EnvOr("XDG_DATA_HOME", Home() + "/.local/share"); }

std::string CIOUti::GetAppPath() {
    // Not cached: tests switch $QUORVIA_HOME between cases, and the lookup is cheap.
    if (const char* home = std::getenv("QUORVIA_HOME"); home && *home) {
        const std::string folder = WithTrailingSeparator(home);
        CreateDirectoryChain(folder);
        return folder;
    }
    const std::string exeDir = DirName(GetExePath());
    if (!exeDir.empty() && ::access(exeDir.c_str(), W_OK) == 0) return WithTrailingSeparator(exeDir);
    const std::string folder = XdgDataHome() + "/Quorvia/";
    CreateDirectoryChain(folder);
    return folder;
}

std::string GetAssetPath() {
    const std::string exeDir = WithTrailingSeparator(DirName(GetExePath()));
    if (IsUsableFolder(exeDir + "Skins")) return exeDir;
    const std::string shared = exeDir + "../share/quorvia/";
    if (IsUsableFolder(shared)) return shared;
    return exeDir;
}

std::string UserRuntimeDir() {
    std::string base = EnvOr("XDG_RUNTIME_DIR", "");
    struct stat st {};
    // A runtime folder that is not ours or is open to others cannot carry a private channel.
    const bool usable =
        !base.empty() && ::stat(base.c_str(), &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
    std::string dir;
    if (usable) {
        dir = base + "/quorvia";
    } else {
        dir = "/tmp/quorvia-" + std::to_string(::getuid());
    }
    ::mkdir(dir.c_str(), 0700);
    // Someone else may have made the folder first: it must be ours and closed to others.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return {};
    return dir + "/";
}
