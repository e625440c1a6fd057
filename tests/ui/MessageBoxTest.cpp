// The program's message box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "ui/AppMessageBox.h"

namespace {

// A message naming a book shows the name as it stands: markup in it is neither drawn
// nor followed (no picture is fetched).
TEST(AppMessageBox, ShowsNamesAsPlainText) {
    const QString text =
        QString::fromUtf8("无法移动“<b>x</b><img src=\"file:///etc/hostname\">”：文件正在使用。");
    QString caption, shown;
    Qt::TextFormat format = Qt::AutoText;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (label) {
                format = label->textFormat();
                shown = label->text();
            }
            caption = box->windowTitle();
            box->done(0);
        }
    });
    poll.start(10);
    AppMessageBox(nullptr, text.toStdString());
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, text);
    EXPECT_EQ(caption.toStdString(), AppTitle());
}

}  // namespace
