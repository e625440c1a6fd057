#pragma once

#include <string>

namespace CIOUti {

// The program folder, with a trailing separator: $QUORVIA_HOME when set; else the
// executable's folder when it is writable (a portable install); else
// $XDG_DATA_HOME/Quorvia/. Created when missing. Computed once.
std::string GetAppPath();

}  // namespace CIOUti

// Full path of the running executable (empty when it cannot be read).
std::string GetExePath();

// Folder of read-only assets (skins, sound, built-in pages), with a trailing separator:
// beside the executable when it has them, else the installed share folder.
std::string GetAssetPath();

// $XDG_CONFIG_HOME (or ~/.config) and $XDG_DATA_HOME (or ~/.local/share), no trailing separator.
std::string XdgConfigHome();
std::string XdgDataHome();

// The user's private runtime folder (mode 0700), created when missing, with a trailing separator.
std::string UserRuntimeDir();
