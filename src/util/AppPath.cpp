/*
 * Decides where the program's writable folder and its read-only assets live. The decision uses the
 * environment, the executable's location and the platform layer. LocateProgramFolder gathers the
 * facts into ProgramFolderInputs, ChooseProgramFolder applies the rules to them, and GetAppPath
 * also creates the chosen folder.
 */
#include "util/AppPath.h"

#include <cstdlib>
#include <filesystem>

#include "platform/Folders.h"
#include "util/FileSystem.h"

namespace {

// A variable that is unset and one that is set to the empty text both give the fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

}  // namespace

std::string GetExePath() { return qv::platform::ExecutablePath(); }

std::string XdgConfigHome() { return qv::platform::UserConfigFolder(); }

std::string XdgDataHome() { return qv::platform::UserDataFolder(); }

bool IsUnderSystemPrefix(const std::string& folder) { return qv::platform::IsSystemFolder(folder); }

// $QUORVIA_HOME wins outright. The executable's folder is used only when all four conditions hold,
// so "/usr/bin" with a skin in it still goes to "<data home>/Quorvia/".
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
    // CreateDirectoryChain logs its own failure; the path is returned either way.
    CreateDirectoryChain(folder);
    return folder;
}

std::string LocateProgramFolder() {
    // Not cached: tests switch $QUORVIA_HOME between cases, and the lookup is cheap.
    ProgramFolderInputs in;
    in.quorviaHome = EnvOr("QUORVIA_HOME", "");
    // With $QUORVIA_HOME set, the other inputs keep their defaults, because ChooseProgramFolder
    // returns before it reads them.
    if (in.quorviaHome.empty()) {
        in.exeDir = DirName(GetExePath());
        in.exeDirWritable = qv::platform::CanWriteFolder(in.exeDir);
        in.assetsBeside = !in.exeDir.empty() && IsUsableFolder(WithTrailingSeparator(in.exeDir) + "Skins");
        in.xdgDataHome = XdgDataHome();
    }
    return ChooseProgramFolder(in);
}

std::string FindAssetFolder(const std::string& exeDir) {
    const std::string beside = WithTrailingSeparator(exeDir);
    if (IsUsableFolder(beside + "Skins")) return beside;
    // lexically_normal removes the "..", so "/opt/q/bin/" gives "/opt/q/share/quorvia/".
    const std::string shared =
        WithTrailingSeparator(std::filesystem::path(beside + "../share/quorvia").lexically_normal().string());
    if (IsUsableFolder(shared)) return shared;
    // Neither folder holds the assets, so the executable's folder is still returned.
    return beside;
}

bool IsSystemInstall() {
    const std::string exe = GetExePath();
    // An unreadable executable path counts as no system install.
    return !exe.empty() && IsUnderSystemPrefix(DirName(exe));
}

std::string GetAssetPath() { return FindAssetFolder(DirName(GetExePath())); }
