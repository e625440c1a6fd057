#include <unistd.h>

#include "platform/Folders.h"
#include "util/AppPath.h"

namespace qv::platform {

std::string ExecutablePath() { return GetExePath(); }

std::string UserDataFolder() { return XdgDataHome(); }

std::string UserConfigFolder() { return XdgConfigHome(); }

bool IsSystemFolder(const std::string& folder) { return IsUnderSystemPrefix(folder); }

bool CanWriteFolder(const std::string& folder) {
    return !folder.empty() && ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace qv::platform
