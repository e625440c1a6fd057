#pragma once

#include <string>
#include <vector>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "share/MakeTorrentDlg.h"

namespace sharetest {

// Answers the program's modal boxes while it runs: every message box is recorded and
// confirmed; a file chooser gets the next prepared answer (a path, or empty to cancel).
class ModalAnswerer {
public:
    ModalAnswerer() {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }
    std::vector<std::string> messages;
    std::vector<std::string> captions;
    // What the next file choosers answer, in order.
    std::vector<std::string> choices;
    // The mode of each chooser that was answered.
    std::vector<QFileDialog::FileMode> chooserModes;
    std::vector<QString> chooserFilters;

private:
    void Poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                messages.push_back(box->text().toStdString());
                captions.push_back(box->windowTitle().toStdString());
                box->button(QMessageBox::Ok)->click();
                return;
            }
            if (auto* dlg = qobject_cast<QFileDialog*>(w)) {
                chooserModes.push_back(dlg->fileMode());
                chooserFilters.push_back(dlg->nameFilters().join(QStringLiteral(";;")));
                const std::string answer = choices.empty() ? std::string() : choices.front();
                if (!choices.empty()) choices.erase(choices.begin());
                if (answer.empty()) {
                    dlg->reject();
                } else {
                    dlg->selectFile(QString::fromStdString(answer));
                    static_cast<QDialog*>(dlg)->accept();  // QFileDialog hides it
                }
                return;
            }
        }
    }
    QTimer m_timer;
};

// The page built and shown inside a plain host window, as the panel holds it.
class PageHost {
public:
    PageHost() {
        page = new CMakeTorrentDlg();
        page->Create(&host);
        page->move(0, 0);
        page->show();
        host.resize(page->size());
        host.show();
    }
    QWidget host;
    CMakeTorrentDlg* page = nullptr;
};

}  // namespace sharetest
