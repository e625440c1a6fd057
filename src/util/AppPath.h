#pragma once

#include <string>

namespace CIOUti {

// The program folder, with a trailing separator: $QUORVIA_HOME when set; else the
// executable's folder when it is a portable copy (writable, not under a system prefix,
// its skin beside it); else $XDG_DATA_HOME/Quorvia/. Created when missing.
std::string GetAppPath();

}  // namespace CIOUti

// GetAppPath without creating the folder.
std::string LocateProgramFolder();

// What the program folder is chosen from, kept apart from the process so that every
// layout can be tried.
struct ProgramFolderInputs {
    std::string quorviaHome;  // $QUORVIA_HOME, empty when unset
    std::string exeDir;       // the executable's folder
    bool exeDirWritable = false;
    bool assetsBeside = false;  // the skin lies in exeDir, not in ../share/quorvia/
    std::string xdgDataHome;    // $XDG_DATA_HOME or its default, no trailing separator
};
std::string ChooseProgramFolder(const ProgramFolderInputs& in);

// True for /usr, /opt and everything below them (/usr/local included): folders that
// belong to the system's package manager even when this user may write there (Program
// Files and the Windows folder on Windows).
bool IsUnderSystemPrefix(const std::string& folder);

// Where the read-only assets of a program in `exeDir` lie: `exeDir` when it holds a
// skin, else `exeDir`/../share/quorvia/ when that exists, else `exeDir`. Trailing separator.
std::string FindAssetFolder(const std::string& exeDir);

// Full path of the running executable (empty when it cannot be read).
std::string GetExePath();

// True when the running executable lies under a system prefix (an installed package).
bool IsSystemInstall();

// FindAssetFolder of the running executable.
std::string GetAssetPath();

// $XDG_CONFIG_HOME (or ~/.config) and $XDG_DATA_HOME (or ~/.local/share), %APPDATA% on
// Windows; no trailing separator.
std::string XdgConfigHome();
std::string XdgDataHome();
