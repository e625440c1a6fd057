/*
 * Registers the strip's empty template once. The web view is created only in OnInitDialog, so
 * OnSize must cope with a null view.
 */
#include "settings_ui/AdStripDlg.h"

#include "settings/Settings.h"
#include "settings_ui/SettingsIds.h"
#include "ui/DialogTemplate.h"
#include "web/HtmlView.h"
#include "web/ResScheme.h"

using namespace AdStripIds;

namespace {

int RegisterAdStripTemplate() {
    // No controls of its own: the view is made at initialisation.
    static const bool done = (RegisterDialogTemplate({kIddAdStrip, 400, 63, "", {}}), true);
    (void)done;
    return kIddAdStrip;
}

}  // namespace

CAdStripDlg::CAdStripDlg() : CKXDialog(RegisterAdStripTemplate()) {}

bool CAdStripDlg::OnInitDialog() {
    CKXDialog::OnInitDialog();
    // The first height is clamped at 0: a strip 6 pixels tall would give 6 - 10 = -4, so it gets
    // 0.
    m_view = new CKXHtmlView(this, QRect(0, 10, width(), std::max(0, height() - 10)), kView);
    m_view->SetErrorPage(kResPage150);
    m_view->LoadPage(SiteUrl("/bt/ss_ad.htm"));
    return true;
}

void CAdStripDlg::OnSize(int width, int height) {
    CKXDialog::OnSize(width, height);
    if (m_view) m_view->setGeometry(0, 0, width, height);
}
