#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QUrl>

#include "platform/Process.h"
#include "platform/Shell.h"

namespace qv::platform {

namespace {

bool IsAbsoluteLocal(const std::string& path) {
    return !path.empty() && path.front() == '/' &&
           path.find_first_of(std::string("\0\r\n", 3)) == std::string::npos;
}

std::string FolderOf(const std::string& path) {
    const auto cut = path.find_last_of('/');
    return cut == 0 ? std::string("/") : path.substr(0, cut);
}

}  // namespace

std::error_code OpenWebAddress(const std::string& url) {
    if (!IsWebAddress(url)) return std::make_error_code(std::errc::invalid_argument);
    return StartDetached("xdg-open", {url});
}

std::error_code OpenFolder(const std::string& folder) {
    if (!IsAbsoluteLocal(folder)) return std::make_error_code(std::errc::invalid_argument);
    // Starting the desktop's handler never waits; the path goes as one argument.
    return StartDetached("xdg-open", {folder});
}

void ShowItemInFolder(const std::string& path, std::function<void(FolderShown)> done) {
    if (!IsAbsoluteLocal(path)) return;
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
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder, done](QDBusPendingCallWatcher* w) {
                         const bool ok = !w->isError();
                         w->deleteLater();
                         if (!ok) (void)OpenFolder(folder);
                         if (done) done(ok ? FolderShown::kSelected : FolderShown::kFolderOnly);
                     });
}

}  // namespace qv::platform
