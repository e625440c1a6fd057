#pragma once

#include "ui/KXDialog.h"

class CKXHtmlView;

// The ad strip (115) under the settings panel's centre: one web view (1131) with the
// site's "/bt/ss_ad.htm", from 10 pixels below the top at first and filling the strip
// after every resize.
class CAdStripDlg : public CKXDialog {
    Q_OBJECT
public:
    CAdStripDlg();

    CKXHtmlView* View() const { return m_view; }

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;

private:
    CKXHtmlView* m_view = nullptr;
};
