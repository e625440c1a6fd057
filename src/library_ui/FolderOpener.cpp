#include "library_ui/FolderOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>

#include "library/LibraryPaths.h"
#include "util/FileSystem.h"
#include "util/Process.h"

namespace {

bool IsAbsoluteLocal(const std::string& path) {
    return !path.empty() && path.front() == '/' &&
           path.find_first_of(std::string("\0\r\n", 3)) == std::string::npos;
}

void OpenFolder(const std::string& folder) {
    // Starting the desktop's handler never waits; the path goes as one argument.
    SpawnDetached("xdg-open", {folder});
}

}  // namespace

FolderRequest MakeFolderRequest(const std::string& itemPath) {
    const std::string path = TrimTrailingSeparators(itemPath);
    if (IsAbsoluteLocal(path)) {
        if (FileExists(path)) return {path, true};
        const std::string folder = TrimTrailingSeparators(DirName(path));
        if (IsUsableFolder(folder)) return {folder, false};
    }
    return {TrimTrailingSeparators(GetSaveFolder()), false};
}

void ShowInFileManager(const FolderRequest& request, QObject* context,
                       std::function<void(const std::string&)> shown) {
    if (!IsAbsoluteLocal(request.path)) return;
    if (!request.select) {
        CreateDirectoryChain(request.path);  // the save folder may not exist yet
        OpenFolder(request.path);
        if (shown) shown("open");
        return;
    }
    const std::string folder = TrimTrailingSeparators(DirName(request.path));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        OpenFolder(folder);
        if (shown) shown("open");
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                       "org.freedesktop.FileManager1", "ShowItems");
    call
        << QStringList{QUrl::fromLocalFile(QString::fromStdString(request.path)).toString(QUrl::FullyEncoded)}
        << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder, shown](QDBusPendingCallWatcher* w) {
                         const bool ok = !w->isError();
                         w->deleteLater();
                         if (!ok) OpenFolder(folder);
                         if (shown) shown(ok ? "dbus" : "open");
                     });
}
