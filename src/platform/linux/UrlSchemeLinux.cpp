/*
 * Registers the program as the user's handler for quvo: links with a desktop entry in the user's
 * applications folder and a default in mimeapps.list, and removes both on unregistering. The entry
 * is rewritten only when its Exec value differs (ignoring ASCII case), while mimeapps.list is
 * updated either way. update-desktop-database runs only after the entry has been written or
 * removed.
 */
#include <cstdio>

#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/Registration.h"
#include "platform/linux/DesktopEntry.h"
#include "platform/linux/DesktopFiles.h"
#include "platform/linux/ErrorBridge.h"
#include "util/AsciiCase.h"
#include "util/FileSystem.h"
#include "util/Lines.h"

namespace qv::platform {

namespace {

constexpr const char* kMime = "x-scheme-handler/quvo";

std::string ApplicationsFolder() { return UserDataFolder() + "/applications/"; }

// Rewrites mimeapps.list so that [Default Applications] has (or, with `add` false, lacks)
// our handler line; every other line is kept.
bool UpdateMimeApps(bool add) {
    const std::string path = xdg::MimeAppsListPath();
    std::string text;
    ReadWholeFile(path, text);
    const std::string ours = std::string(kMime) + "=" + xdg::kSchemeDesktopFileName;
    std::string out;
    bool inDefaults = false, placed = false, hadLine = false;
    for (const std::string& line : SplitLines(text)) {
        if (!line.empty() && line[0] == '[') {
            // Leaving the defaults group without having met a handler line: ours goes at the end
            // of that group, just before the next header.
            if (inDefaults && add && !placed) {
                out += ours + "\n";
                placed = true;
            }
            inDefaults = line == "[Default Applications]";
        } else if (line.rfind(std::string(kMime) + "=", 0) == 0) {
            hadLine = true;
            if (inDefaults && add && !placed) {
                out += ours + "\n";
                placed = true;
            }
            continue;  // ours replaces any older handler; other groups' lines go with it on removal
        }
        out += line + "\n";
    }
    // Either no defaults group was seen or the file ends inside it. Ours is appended, with a new
    // header only in the first case; for example, a file holding only [Added Associations] gains a
    // [Default Applications] group at its end.
    if (add && !placed) {
        if (!inDefaults) out += "[Default Applications]\n";
        out += ours + "\n";
    }
    // The write is skipped when a removal finds no line or when an add leaves the text unchanged.
    if (!add && !hadLine) return true;
    if (add && text == out) return true;
    CreateDirectoryChain(DirName(path));
    return qv::Succeeded(WriteFileAtomic(path, out, 0644));
}

void RefreshDesktopDatabase() {
    // Optional tool; without it the association in mimeapps.list still holds.
    RunAndWait("update-desktop-database", {ApplicationsFolder()});
}

}  // namespace

std::string xdg::SchemeDesktopFilePath() { return ApplicationsFolder() + kSchemeDesktopFileName; }

std::string xdg::MimeAppsListPath() { return UserConfigFolder() + "/mimeapps.list"; }

std::string BuildUrlSchemeCommand(const std::string& exePath) {
    return xdg::QuoteExecArgument(exePath) + " %u";
}

std::error_code RegisterUrlScheme(const std::string& exePath) {
    const std::string command = BuildUrlSchemeCommand(exePath);
    const std::string path = xdg::SchemeDesktopFilePath();
    std::string text, stored;
    const bool same = ReadWholeFile(path, text) && xdg::ReadDesktopEntryValue(text, "Exec", stored) &&
                      EqualsIgnoringAsciiCase(stored, command);
    qv::HResult hr = qv::Result::Ok;
    if (!same) {
        const std::string entry =
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=URL: quvo Protocol\n"
            "Name[zh_CN]=悦卷阅读器\n"
            "Exec=" +
            command +
            "\n"
            "Icon=" +
            exePath +
            "\n"
            "MimeType=x-scheme-handler/quvo;\n"
            "NoDisplay=true\n"
            "Terminal=false\n";
        hr = CreateDirectoryChain(ApplicationsFolder());
        if (qv::Succeeded(hr)) hr = WriteFileAtomic(path, entry, 0644);
        if (qv::Succeeded(hr)) RefreshDesktopDatabase();
    }
    // Runs even when the entry was kept or could not be written; its result does not affect the
    // returned error.
    UpdateMimeApps(true);
    return xdg::ErrorFromResult(hr);
}

std::error_code UnregisterUrlScheme() {
    const std::string path = xdg::SchemeDesktopFilePath();
    const bool existed = FileExists(path);
    // errno from a failed remove is kept, and a file that was not there counts as success.
    const int err = existed && std::remove(path.c_str()) != 0 ? errno : 0;
    UpdateMimeApps(false);
    // Nothing removed, nothing to refresh (an installed copy never wrote the entry).
    if (existed && err == 0) RefreshDesktopDatabase();
    return {err, std::generic_category()};
}

std::string ReadUrlSchemeCommand() {
    std::string text, stored;
    if (ReadWholeFile(xdg::SchemeDesktopFilePath(), text)) xdg::ReadDesktopEntryValue(text, "Exec", stored);
    return stored;
}

}  // namespace qv::platform
