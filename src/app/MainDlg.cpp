#include "app/MainDlg.h"

#include <QTimer>

CMainDlg::CMainDlg() {
    setWindowTitle(QString::fromUtf8("悦卷阅读器"));
    resize(1000, 700);
}

CMainDlg::~CMainDlg() = default;

void CMainDlg::SetSavedCredentials(const std::string& user, const std::string& password) {
    m_savedUser = user;
    m_savedPassword = password;
}

void CMainDlg::SetPendingLink(const std::string& link) { m_pendingLink = link; }

int CMainDlg::DoModal() {
    QTimer::singleShot(0, this, [this] {
        if (!m_pendingLink.empty()) HandleLink(std::exchange(m_pendingLink, std::string()));
    });
    return exec();
}

void CMainDlg::OnCopyData(unsigned long code, const std::string& data) {
    if (code == kCopyDataLink) HandleLink(data.substr(0, data.find('\0')));
}

void CMainDlg::OnInstanceCommand(int id) {
    if (id == kCmdShowMainWindow) {
        showNormal();
        raise();
        activateWindow();
    } else if (id == kCmdExitApp) {
        done(0);
    }
}

void CMainDlg::HandleLink(const std::string&) {}
