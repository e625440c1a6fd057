#include "ui/ModalWindows.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "ui/KXDialog.h"
#include "util/ResultCodes.h"

void CloseModalWindows(const QWidget* keep) {
    // Innermost first; each step takes one window off the stack (bounded, should one refuse).
    for (int step = 0; step < 64; ++step) {
        QWidget* w = QApplication::activePopupWidget();
        if (!w) w = QApplication::activeModalWidget();
        if (!w || w == keep) return;
        QPointer<QWidget> guard(w);
        if (auto* kx = qobject_cast<CKXDialog*>(w)) {
            kx->EndDialog(qv::DialogResult::Cancel);  // its own cancel handler might refuse
        } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->reject();
        } else {
            w->close();
        }
        if (guard && guard->isVisible()) guard->hide();
    }
}
