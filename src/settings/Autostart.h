#pragma once

#include <string>

#include "util/ResultCodes.h"

// The autostart value: the executable's full path when on, the empty text when off
// (platform/Registration.h says how each system keeps it; off keeps the entry).
std::string ReadAutostartValue();
// S_OK, or why the entry could not be written.
[[nodiscard]] HRESULT WriteAutostartValue(const std::string& exePathOrEmpty);
