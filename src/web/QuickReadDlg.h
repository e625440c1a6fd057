#pragma once

#include "ui/KXDialog.h"

class CKXHtmlView;

// The speed-reading tab (dialog 105): five buttons over one web view of the
// speed-reading site (ids in web/QuickReadIds.h). The buttons open pages of that site in
// the view: home (the quickReadUrl setting), register.html, train.html, progress.html and
// competition.html, each relative to the home page's address.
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
