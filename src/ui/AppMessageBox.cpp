#include "ui/AppMessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

std::string AppTitle() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

void AppMessageBox(QWidget* owner, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(AppTitle()), QString::fromStdString(text),
                    QMessageBox::Ok, owner);
    box.exec();
}
