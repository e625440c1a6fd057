#pragma once

#include <sys/stat.h>

#include <string>

namespace qv::platform::posix {

// True while `path` names the very file `fd` has open (not deleted, not replaced).
inline bool StillNamed(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return fd >= 0 && ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace qv::platform::posix
