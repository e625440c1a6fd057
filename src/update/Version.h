#pragma once

#include <string>

// 1 when a is higher, -1 when lower, 0 when equal, -2 when either lacks one of the four
// "."-separated parts (or is empty). Parts convert like atoi; parts after the fourth are ignored.
int CompareVersions(const std::string& a, const std::string& b);

// The version a version file names: its text without the line breaks that end it, as
// "setupVer" keeps it and as an installer is signed for.
std::string TrimVersionText(std::string text);

// The program's own four-part version, e.g. "1.0.0.1".
std::string GetOwnVersion();

// The program folder followed by "Setup.exe", and its detached signature beside it.
std::string GetInstallerPath();
std::string GetInstallerSignaturePath();
