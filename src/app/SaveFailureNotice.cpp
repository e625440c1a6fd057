/*
 * Library save failures become message boxes queued on the application object. They show once the
 * saving call has returned or, at shutdown, when that queue is flushed.
 */
#include "app/SaveFailureNotice.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

#include "library/Library.h"
#include "ui/AppMessageBox.h"

void InstallLibrarySaveFailureNotice(CLibrary& library) {
    library.SetSaveFailureHandler([](const std::string& file, const std::string& reason) {
        const std::string text = LibrarySaveFailureText(file, reason);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [text] { AppMessageBox(nullptr, text); }, Qt::QueuedConnection);
    });
}

void ShowPendingSaveFailureNotices() {
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
}
