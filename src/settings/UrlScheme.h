#pragma once

#include <string>

// The "quvo" link handler as a desktop entry plus the user's default association.
// Rewritten only when its command differs (without regard to letter case) from the
// one this executable needs. Failures are silent: start-up goes on.
void RegisterUrlScheme();
// Removes the entry and the association; false when the entry could not be removed.
bool UnregisterUrlScheme();

// The Exec line for `exePath`: the path quoted and escaped by the desktop-entry rules,
// with every "%" doubled, followed by the link placeholder.
std::string BuildSchemeCommand(const std::string& exePath);

std::string SchemeDesktopFilePath();
std::string MimeAppsListPath();

inline constexpr const char* kSchemeDesktopFileName = "quorvia-quvo.desktop";
