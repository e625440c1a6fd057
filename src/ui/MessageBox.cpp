/*
 * Shows a blocking, OK-only box without an icon, captioned with the executable's name minus its
 * final suffix.
 */
#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

void MessageBoxOk(QWidget* owner, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon,
                    QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(),
                    QString::fromStdString(text), QMessageBox::Ok, owner);
    box.exec();
}
