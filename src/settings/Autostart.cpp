#include "settings/Autostart.h"

#include "settings/DesktopEntry.h"
#include "util/AppPath.h"
#include "util/FileSystem.h"

std::string AutostartFilePath() { return XdgConfigHome() + "/autostart/quorvia.desktop"; }

std::string ReadAutostartValue() {
    std::string text, hidden, value;
    if (!ReadWholeFile(AutostartFilePath(), text)) return {};
    if (ReadDesktopEntryValue(text, "Hidden", hidden) && hidden == "true") return {};
    ReadDesktopEntryValue(text, "X-Quorvia-Path", value);
    return value;
}

HRESULT WriteAutostartValue(const std::string& exePathOrEmpty) {
    const bool on = !exePathOrEmpty.empty();
    // The program starts without arguments from autostart.
    std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=悦卷阅读器\n";
    if (on)
        entry += "Exec=" + QuoteExecArgument(exePathOrEmpty) + "\n";
    else
        entry += "Exec=true\n";
    entry += "X-Quorvia-Path=" + exePathOrEmpty + "\n";
    entry += std::string("Hidden=") + (on ? "false" : "true") + "\n";
    entry += "Terminal=false\n";
    const std::string path = AutostartFilePath();
    if (const HRESULT hr = CreateDirectoryChain(DirName(path)); Failed(hr)) return hr;
    return WriteFileAtomic(path, entry, 0644);
}
