#pragma once

#include <string>
#include <system_error>

// The program's place in the desktop: the "quvo" link handler and the autostart entry.
// Here a desktop entry with the user's default association and an XDG autostart entry;
// on Windows the keys under HKEY_CURRENT_USER\Software\Classes\quvo and the value
// "QuorviaApp" under ...\CurrentVersion\Run.
namespace qv::platform {

// The command that the handler entry starts for a link, for the program at `exePath`:
// the path quoted, every "%" doubled, then the link placeholder.
std::string BuildUrlSchemeCommand(const std::string& exePath);

// Makes the program at `exePath` the "quvo" handler. The entry is rewritten only when its
// command differs, ignoring letter case, from BuildUrlSchemeCommand(exePath); stale
// leftovers are cleared in every case. Failures are left silent by the caller.
std::error_code RegisterUrlScheme(const std::string& exePath);

// Removes the handler entry with everything beneath it.
std::error_code UnregisterUrlScheme();

// The command of the registered handler; empty when there is none.
std::string ReadUrlSchemeCommand();

// The autostart value: the executable's path when on, empty when off or absent.
std::string ReadAutostartValue();

// Writes the autostart value: the executable's path turns it on, the empty text turns it
// off while the entry itself stays.
std::error_code WriteAutostartValue(const std::string& exePathOrEmpty);

// True when an autostart entry exists, on or off.
bool AutostartEntryExists();

// Where the autostart entry lives, for the user's messages: a file path or a registry value.
std::string AutostartLocation();

}  // namespace qv::platform
