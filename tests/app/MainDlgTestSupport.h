#pragma once

#include <QAbstractButton>

#include "app/AppServices.h"
#include "app/MainDlg.h"
#include "ui/KXDialog.h"

namespace apptest {

// What start-up would own: one per test program, outliving every window it makes.
inline AppServices& Services() {
    static AppServices services;
    return services;
}

// The main window over those services, its first-show work run on demand.
class TestMainDlg : public CMainDlg {
public:
    TestMainDlg() : CMainDlg(Services()) {}
    using CKXDialog::EnsureInitialised;
};

// A dialog's button by its id; null when the dialog or the button is not there.
inline QAbstractButton* Button(CKXDialog* dlg, int id) {
    return dlg ? qobject_cast<QAbstractButton*>(dlg->GetDlgItem(id)) : nullptr;
}

}  // namespace apptest
