#include <sys/stat.h>

#include <cerrno>

#include "platform/Process.h"
#include "util/Process.h"

namespace qv::platform {

std::error_code StartDetached(const std::string& program, const std::vector<std::string>& args) {
    if (const int err = ::SpawnDetached(program, args); err != 0) return {err, std::generic_category()};
    return {};
}

std::error_code MakeRunnable(const std::string& path) {
    if (::chmod(path.c_str(), 0700) != 0) return {errno, std::generic_category()};
    return {};
}

int RunAndWait(const std::string& program, const std::vector<std::string>& args) {
    return ::RunAndWait(program, args);
}

}  // namespace qv::platform
