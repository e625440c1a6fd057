#pragma once

#include <string>

namespace qv::platform {

// A fresh temporary name beside `path` (a random suffix), within one file name's length
// however long the target's name is: 255 bytes of UTF-8, which never exceeds the 255
// UTF-16 units of a Windows name either.
std::string TemporaryNameBeside(const std::string& path);

}  // namespace qv::platform
