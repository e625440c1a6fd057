#pragma once

#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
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
        if (m_answering) {
            // The chooser reads its folder on a thread of its own: the answer counts only once
            // the chooser itself reports it, or its own check could turn the accept down.
            if (!m_answering->isVisible()) {
                m_answering = nullptr;
            } else {
                const QString want = QDir::cleanPath(QString::fromStdString(m_answer));
                const QStringList got = m_answering->selectedFiles();
                const QString suffix = m_answering->defaultSuffix();  // a save chooser adds it
                const bool ready = got.size() == 1 && (QDir::cleanPath(got.front()) == want ||
                                                       (!suffix.isEmpty() && got.front() == want + '.' + suffix));
                if (ready || ++m_tries > 250) {
                    static_cast<QDialog*>(m_answering.data())->accept();  // QFileDialog hides it
                    m_answering = nullptr;
                } else {
                    Type(m_answering, want);
                }
                return;
            }
        }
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
                    Type(dlg, QString::fromStdString(answer));
                    m_answering = dlg;
                    m_answer = answer;
                    m_tries = 0;
                }
                return;
            }
        }
    }
    // As a user types a full path: a selection left in the list would win over the typed name.
    static void Type(QFileDialog* dlg, const QString& path) {
        if (auto* list = dlg->findChild<QListView*>(QStringLiteral("listView")))
            list->selectionModel()->clearSelection();
        if (auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(path);
    }
    QPointer<QFileDialog> m_answering;
    std::string m_answer;
    int m_tries = 0;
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
