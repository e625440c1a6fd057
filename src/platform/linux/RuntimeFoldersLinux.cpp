#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/linux/RuntimeFolders.h"

namespace qv::platform::xdg {

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string TrimSeparators(const std::string& path) {
    std::string out = path;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

}  // namespace

std::string MakePrivateFolder(const std::string& folder) {
    const std::string dir = TrimSeparators(folder);
    if (dir.empty()) return {};
    ::mkdir(dir.c_str(), 0700);
    // Someone else may have made the folder first (or put a link there): it must be a
    // folder of ours, closed to others.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return {};
    return dir + "/";
}

std::string UserRuntimeDir() {
    const std::string base = EnvOr("XDG_RUNTIME_DIR", "");
    struct stat st {};
    // A runtime folder that is not ours or is open to others cannot carry a private channel.
    const bool usable =
        !base.empty() && ::stat(base.c_str(), &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
    if (usable) return MakePrivateFolder(base + "/quorvia");
    return MakePrivateFolder(TrimSeparators(EnvOr("TMPDIR", "/tmp")) + "/quorvia-" +
                             std::to_string(::getuid()));
}

}  // namespace qv::platform::xdg
