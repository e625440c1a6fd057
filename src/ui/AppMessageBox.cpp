#include "ui/AppMessageBox.h"

#include <QMessageBox>

void AppMessageBox(QWidget* parent, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kAppTitle), QString::fromStdString(text),
                    QMessageBox::Ok, parent);
    box.exec();
}
