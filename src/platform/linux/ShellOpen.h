#pragma once

#include <string>

namespace qv::platform::xdg {

// An absolute local path without line breaks or NULs: the only kind handed to the desktop.
bool IsAbsoluteLocal(const std::string& path);

}  // namespace qv::platform::xdg
