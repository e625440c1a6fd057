#pragma once

#include <string>

#include "util/ResultCodes.h"

// The autostart value: the executable's full path when on, the empty text when off
// (platform/Registration.h says how each system keeps it; off keeps the entry).
std::string ReadAutostartValue();
// Where the entry lives, for the user's messages.
std::string AutostartLocation();
// qv::Result::Ok, or why the entry could not be written.
[[nodiscard]] qv::HResult WriteAutostartValue(const std::string& exePathOrEmpty);
