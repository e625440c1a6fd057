#pragma once

#include <string>

#include <QDialog>

#include "platform/InstanceRequests.h"

// The main window (dialog 102). For now an empty window that already answers the
// requests of a second instance; the skinned main window replaces it.
class CMainDlg : public QDialog, public IInstanceRequestReceiver {
    Q_OBJECT
public:
    CMainDlg();
    ~CMainDlg() override;

    void SetSavedCredentials(const std::string& user, const std::string& password);
    void SetPendingLink(const std::string& link);
    int DoModal();

    void OnCopyData(unsigned long code, const std::string& data) override;
    void OnInstanceCommand(int id) override;

    // Decoding and downloading a link arrive with the download manager; until then it is ignored.
    void HandleLink(const std::string& link);

private:
    std::string m_savedUser, m_savedPassword, m_pendingLink;
};
