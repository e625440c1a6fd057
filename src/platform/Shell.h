#pragma once

#include <functional>
#include <string>
#include <system_error>

// The desktop's own handlers: the browser and the file manager.
namespace qv::platform {

// True for an http or https address without control characters: the only kind of
// address that site data may hand to the system browser.
bool IsWebAddress(const std::string& url);

// Opens a web address in the user's browser without waiting for it. Anything but
// IsWebAddress is refused (std::errc::invalid_argument) before any program starts.
std::error_code OpenWebAddress(const std::string& url);

// Opens a local folder (an absolute path) in the file manager.
std::error_code OpenFolder(const std::string& folder);

// How ShowItemInFolder got the item shown.
enum class FolderShown {
    kSelected,    // the file manager shows the item selected
    kFolderOnly,  // the file manager did not answer: its folder was opened instead
};

// Shows an existing item (an absolute path) selected in its folder. `done` (optional) is
// called once on the calling thread, from its event loop, when the way is known; it
// may come after this returns.
void ShowItemInFolder(const std::string& path, std::function<void(FolderShown)> done = nullptr);

}  // namespace qv::platform
