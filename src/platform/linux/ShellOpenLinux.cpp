/*
 * Hands web addresses and local folders to xdg-open without waiting, after checking their form.
 */
#include "platform/Process.h"
#include "platform/Shell.h"
#include "platform/linux/ShellOpen.h"

namespace qv::platform {

bool xdg::IsAbsoluteLocal(const std::string& path) {
    // The explicit length of 3 keeps the NUL in the search set; a plain "\0\r\n" literal would
    // stop at the NUL.
    return !path.empty() && path.front() == '/' &&
           path.find_first_of(std::string("\0\r\n", 3)) == std::string::npos;
}

std::error_code OpenWebAddress(const std::string& url) {
    if (!IsWebAddress(url)) return std::make_error_code(std::errc::invalid_argument);
    return StartDetached("xdg-open", {url});
}

std::error_code OpenFolder(const std::string& folder) {
    if (!xdg::IsAbsoluteLocal(folder)) return std::make_error_code(std::errc::invalid_argument);
    // Starting the desktop's handler never waits; the path goes as one argument.
    return StartDetached("xdg-open", {folder});
}

}  // namespace qv::platform
