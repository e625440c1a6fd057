/*
 * Shows a local file in the desktop's file manager over the session D-Bus, and opens its folder
 * instead when that cannot be done. When there is a bus the call does not wait: `done` is called
 * later from the Qt event loop. Without a bus, `done` is called before the function returns.
 */
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QUrl>

#include "platform/Shell.h"
#include "platform/linux/ShellOpen.h"

namespace qv::platform {

namespace {

std::string FolderOf(const std::string& path) {
    const auto cut = path.find_last_of('/');
    // Cuts at the last slash, so "/a/b.txt" gives "/a", while "/b.txt" has its slash at 0 and
    // gives "/". Callers pass only absolute paths, so a slash is always found.
    return cut == 0 ? std::string("/") : path.substr(0, cut);
}

}  // namespace

void ShowItemInFolder(const std::string& path, std::function<void(FolderShown)> done) {
    // Paths that are not absolute, or that hold line breaks or NULs, are dropped without calling
    // `done`.
    if (!xdg::IsAbsoluteLocal(path)) return;
    const std::string folder = FolderOf(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        (void)OpenFolder(folder);
        if (done) done(FolderShown::kFolderOnly);
        return;
    }
    // The desktop's file manager, by the freedesktop interface, without waiting for it.
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded)}
         << QString();
    // The watcher is parented to the application object so that it outlives this call. The 5000 ms
    // timeout limits the wait, and a timeout comes back as an error.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder, done](QDBusPendingCallWatcher* w) {
                         const bool ok = !w->isError();
                         // deleteLater is used rather than delete because the watcher is still
                         // emitting this signal.
                         w->deleteLater();
                         if (!ok) (void)OpenFolder(folder);
                         if (done) done(ok ? FolderShown::kSelected : FolderShown::kFolderOnly);
                     });
}

}  // namespace qv::platform
