#include <algorithm>
#include <cctype>

#include "platform/Shell.h"

namespace qv::platform {

bool IsWebAddress(const std::string& url) {
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const bool web = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
    // Control characters never belong in an address handed to another program.
    return web && std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

}  // namespace qv::platform
