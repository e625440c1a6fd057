#pragma once

#include "ui/KXDialog.h"

// The advanced settings page (114), a borderless child of the settings panel: the
// kernel's global speed limits, the DHT, UPnP and firewall switches and the listen port.
// "确定" (1132) stores every value and applies the limits to the running kernel at once;
// the switches and the port act at the next start. "取消" (1133) shows the stored values
// again; "随机" (1131) proposes a port.
class COptionDlg : public CKXDialog {
    Q_OBJECT
public:
    COptionDlg();

    void LoadValues();
    void Save();
    // A port from 1025 to 32666 drawn from the current second: two presses within the
    // same second propose the same port.
    static int RandomPort();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
};
