#pragma once

#include <string>

// Where the program and the user's data live. Paths are UTF-8 with the system's
// separators; folders come without a trailing separator.
namespace qv::platform {

// Full path of the running executable; empty when it cannot be read.
std::string ExecutablePath();

// The user's data folder: $XDG_DATA_HOME (~/.local/share) here, %APPDATA% on Windows.
std::string UserDataFolder();

// The user's settings folder: $XDG_CONFIG_HOME (~/.config) here, %APPDATA% on Windows.
std::string UserConfigFolder();

// True for folders that belong to the system's installer rather than to a user, even when
// this user may write there: /usr and /opt here; Program Files and the Windows folder on
// Windows.
bool IsSystemFolder(const std::string& folder);

// True when this user can make files in `folder` (by the system's rights, not its mode bits).
bool CanWriteFolder(const std::string& folder);

}  // namespace qv::platform
