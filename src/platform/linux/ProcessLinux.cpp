#include <cerrno>

#include "platform/Process.h"
#include "util/Process.h"

namespace qv::platform {

std::error_code StartDetached(const std::string& program, const std::vector<std::string>& args) {
    if (!::SpawnDetached(program, args)) return {ENOENT, std::generic_category()};
    return {};
}

int RunAndWait(const std::string& program, const std::vector<std::string>& args) {
    return ::RunAndWait(program, args);
}

}  // namespace qv::platform
