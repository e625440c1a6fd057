#pragma once

#include <string>

// The autostart value: the executable's full path when on, the empty text when off.
// Off keeps the autostart entry, marked hidden, so the value "stays, empty".
std::string ReadAutostartValue();
void WriteAutostartValue(const std::string& exePathOrEmpty);

std::string AutostartFilePath();
