/*
 * Turns the selected item's path into something to show, and hands it to the platform shell.
 * MakeFolderRequest falls back from the item, to its folder, to the save folder. ShowInFileManager
 * then either opens a folder outright or asks for the item to be selected, and reports the outcome
 * through `shown`.
 */
#include "library_ui/FolderOpener.h"

#include <QObject>
#include <QPointer>

#include "library/LibraryPaths.h"
#include "platform/Shell.h"
#include "util/FileSystem.h"

namespace {

// The three-character constructor is needed: a plain literal would end at its embedded NUL, so CR
// and LF would go unchecked.
bool IsAbsoluteLocal(const std::string& path) {
    return !path.empty() && path.front() == '/' &&
           path.find_first_of(std::string("\0\r\n", 3)) == std::string::npos;
}

}  // namespace

FolderRequest MakeFolderRequest(const std::string& itemPath) {
    const std::string path = TrimTrailingSeparators(itemPath);
    if (IsAbsoluteLocal(path)) {
        if (FileExists(path)) return {path, true};
        const std::string folder = TrimTrailingSeparators(DirName(path));
        if (IsUsableFolder(folder)) return {folder, false};
    }
    // Empty, relative or unusable paths land here; the save folder is not checked, so
    // ShowInFileManager may still refuse it.
    return {TrimTrailingSeparators(GetSaveFolder()), false};
}

void ShowInFileManager(const FolderRequest& request, QObject* context,
                       std::function<void(const std::string&)> shown) {
    if (!IsAbsoluteLocal(request.path)) return;
    if (!request.select) {
        CreateDirectoryChain(request.path);  // the save folder may not exist yet
        (void)qv::platform::OpenFolder(request.path);
        if (shown) shown("open");
        return;
    }
    // The answer may come after `context` has gone: then nobody hears of it.
    QPointer<QObject> guard(context);
    // The callback holds a QPointer copy, so it reports only while `context` lives; any answer but
    // kSelected counts as "open".
    qv::platform::ShowItemInFolder(request.path, [guard, shown](qv::platform::FolderShown how) {
        if (guard && shown) shown(how == qv::platform::FolderShown::kSelected ? "dbus" : "open");
    });
}
