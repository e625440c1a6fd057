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
    // The texts carry names from links, torrents and files: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
