#include "app/SaveFailureNotice.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>

#include "library/Library.h"

void ShowProgramMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon,
                    QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(),
                    QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}

void InstallLibrarySaveFailureNotice() {
    TheLibrary().SetSaveFailureHandler([](const std::string& file, const std::string& reason) {
        const std::string text = LibrarySaveFailureText(file, reason);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [text] { ShowProgramMessage(text); }, Qt::QueuedConnection);
    });
}

void ShowPendingSaveFailureNotices() {
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
}
