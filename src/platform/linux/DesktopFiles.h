#pragma once

#include <string>

// Where the Linux back end keeps the program's desktop integration (for its tests and
// messages): the "quvo" handler entry, the user's association list, the autostart entry
// and the sealed credential store with its key.
namespace qv::platform::xdg {

inline constexpr const char* kSchemeDesktopFileName = "quorvia-quvo.desktop";

std::string SchemeDesktopFilePath();
std::string MimeAppsListPath();
std::string AutostartFilePath();
std::string CredentialStorePath();
std::string CredentialKeyPath();

}  // namespace qv::platform::xdg
