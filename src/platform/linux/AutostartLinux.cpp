/*
 * Keeps the autostart state in one desktop file under the user's configuration folder. Writing
 * always rewrites the whole entry. Reading treats an absent file or Hidden=true as off, and
 * otherwise returns the path kept in the X-Quorvia-Path key. The executable's path is stored
 * twice: quoted in Exec for the launcher, and raw in its own key so it can be read back unchanged.
 */
#include "platform/Folders.h"
#include "platform/Registration.h"
#include "platform/linux/DesktopEntry.h"
#include "platform/linux/DesktopFiles.h"
#include "platform/linux/ErrorBridge.h"
#include "util/FileSystem.h"

namespace qv::platform {

std::string xdg::AutostartFilePath() { return UserConfigFolder() + "/autostart/quorvia.desktop"; }

// Off keeps the autostart entry, marked hidden, so the value "stays, empty".
std::string ReadAutostartValue() {
    std::string text, hidden, value;
    if (!ReadWholeFile(xdg::AutostartFilePath(), text)) return {};
    // A hidden entry reads as off. Without Hidden, the path key decides, and a missing path key
    // leaves `value` empty, which also reads as off.
    if (xdg::ReadDesktopEntryValue(text, "Hidden", hidden) && hidden == "true") return {};
    xdg::ReadDesktopEntryValue(text, "X-Quorvia-Path", value);
    return value;
}

bool AutostartEntryExists() { return FileExists(xdg::AutostartFilePath()); }

std::string AutostartLocation() { return xdg::AutostartFilePath(); }

std::error_code WriteAutostartValue(const std::string& exePathOrEmpty) {
    const bool on = !exePathOrEmpty.empty();
    // The program starts without arguments from autostart.
    std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=悦卷阅读器\n";
    if (on)
        entry += "Exec=" + xdg::QuoteExecArgument(exePathOrEmpty) + "\n";
    else
        entry += "Exec=true\n";
    entry += "X-Quorvia-Path=" + exePathOrEmpty + "\n";
    entry += std::string("Hidden=") + (on ? "false" : "true") + "\n";
    entry += "Terminal=false\n";
    const std::string path = xdg::AutostartFilePath();
    // The autostart folder may not exist yet on a fresh account, so its parent chain is created
    // before the atomic write.
    if (const qv::HResult hr = CreateDirectoryChain(DirName(path)); qv::Failed(hr))
        return xdg::ErrorFromResult(hr);
    return xdg::ErrorFromResult(WriteFileAtomic(path, entry, 0644));
}

}  // namespace qv::platform
