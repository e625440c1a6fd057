#pragma once

#include "ui/KXDialog.h"

// The basic settings page (113), a borderless child of the settings panel: start with
// the system, close to the tray, remembered login, the completion sound, the download
// folder and the two cache sizes. It shows the stored values when created; "确定"
// (1109) stores every value, "取消" (1110) shows the stored values again.
class CBaseSettingDlg : public CKXDialog {
    Q_OBJECT
public:
    CBaseSettingDlg();

    // Fills the controls from what is stored.
    void LoadValues();
    // Stores every value, in the page's fixed order, and writes conf.ini.
    void Save();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void BrowseFolder();
};
