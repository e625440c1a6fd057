#pragma once

#include "ui/KXDialog.h"

class CKXHtmlView;

// The speed-reading tab (dialog 105): five buttons over one web view of the
// speed-reading site. The buttons open pages of that site in the view:
//   1137 "readHome"     its home page (the quickReadUrl setting)
//   1138 "readReg"      register.html  (sign-up)
//   1139 "readTrain"    train.html     (training)
//   1140 "readProgress" progress.html  (the reader's progress)
//   1141 "readComp"     competition.html
// each relative to the home page's address.
class CQuickReadDlg : public CKXDialog {
    Q_OBJECT
public:
    CQuickReadDlg();
    CKXHtmlView* View() const { return m_view; }
    // The address a button opens (empty for other ids).
    static std::string ButtonAddress(int id);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    CKXHtmlView* m_view = nullptr;
};
