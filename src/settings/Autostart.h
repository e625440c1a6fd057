#pragma once

#include <string>

#include "util/ResultCodes.h"

// The autostart value: the executable's full path when on, the empty text when off.
// Off keeps the autostart entry, marked hidden, so the value "stays, empty".
std::string ReadAutostartValue();
// S_OK, or why the entry could not be written (the failure is logged).
[[nodiscard]] HRESULT WriteAutostartValue(const std::string& exePathOrEmpty);

std::string AutostartFilePath();
