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

std::string TrimSeparators(const std::string& path) {
    std::string out = path;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

}  // namespace

std::string GetExePath() {
    std::error_code ec;
    const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

namespace {

// The base-directory rules ignore a relative value: it would depend on the working folder.
std::string XdgFolder(const char* name, const std::string& fallback) {
    const std::string v = EnvOr(name, "");
    return !v.empty() && v[0] == '/' ? v : fallback;
}

}  // namespace

std::string XdgConfigHome() { return XdgFolder("XDG_CONFIG_HOME", Home() + "/.config"); }

std::string XdgDataHome() { return XdgFolder("XDG_DATA_HOME", Home() + "/.local/share"); }

bool IsUnderSystemPrefix(const std::string& folder) {
    const std::string f = WithTrailingSeparator(std::filesystem::path(folder).lexically_normal().string());
    for (const char* prefix : {"/usr/", "/opt/"})
        if (f.rfind(prefix, 0) == 0) return true;
    return false;
}

std::string ChooseProgramFolder(const ProgramFolderInputs& in) {
    if (!in.quorviaHome.empty()) return WithTrailingSeparator(in.quorviaHome);
    // An installed layout unpacked elsewhere (its assets in ../share/quorvia/) is no
    // portable copy either: its bin folder is not the place for conf.ini.
    if (!in.exeDir.empty() && in.exeDirWritable && in.assetsBeside && !IsUnderSystemPrefix(in.exeDir))
        return WithTrailingSeparator(in.exeDir);
    return WithTrailingSeparator(in.xdgDataHome) + "Quorvia/";
}

std::string CIOUti::GetAppPath() {
    const std::string folder = LocateProgramFolder();
    CreateDirectoryChain(folder);
    return folder;
}

std::string LocateProgramFolder() {
    // Not cached: tests switch $QUORVIA_HOME between cases, and the lookup is cheap.
    ProgramFolderInputs in;
    in.quorviaHome = EnvOr("QUORVIA_HOME", "");
    if (in.quorviaHome.empty()) {
        in.exeDir = DirName(GetExePath());
        in.exeDirWritable = !in.exeDir.empty() && ::access(in.exeDir.c_str(), W_OK) == 0;
        in.assetsBeside = !in.exeDir.empty() && IsUsableFolder(WithTrailingSeparator(in.exeDir) + "Skins");
        in.xdgDataHome = XdgDataHome();
    }
    return ChooseProgramFolder(in);
}

std::string FindAssetFolder(const std::string& exeDir) {
    const std::string beside = WithTrailingSeparator(exeDir);
    if (IsUsableFolder(beside + "Skins")) return beside;
    const std::string shared =
        WithTrailingSeparator(std::filesystem::path(beside + "../share/quorvia").lexically_normal().string());
    if (IsUsableFolder(shared)) return shared;
    return beside;
}

bool IsSystemInstall() {
    const std::string exe = GetExePath();
    return !exe.empty() && IsUnderSystemPrefix(DirName(exe));
}

std::string GetAssetPath() { return FindAssetFolder(DirName(GetExePath())); }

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
