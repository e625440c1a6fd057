/*
 * Sets up the speed-reading tab: it skins the buttons, puts one web view below a 40-pixel strip
 * and loads the GetQuickReadUrl address there. Button commands pass through the kButtons table to
 * an address that ButtonAddress derives from that home address, and that address is loaded in the
 * same view.
 */
#include "web/QuickReadDlg.h"

#include "settings/Settings.h"
#include "ui/KXButtonImage.h"
#include "web/HtmlView.h"
#include "web/QuickReadIds.h"
#include "web/ResScheme.h"

using namespace QuickReadIds;

namespace {
struct ReadButton {
    int id;
    const char* skin;
    const char* page;
};
constexpr ReadButton kButtons[] = {
    {kHomeButton, "readHome", ""},
    {kRegisterButton, "readReg", "register.html"},
    {kTrainButton, "readTrain", "train.html"},
    {kProgressButton, "readProgress", "progress.html"},
    {kCompetitionButton, "readComp", "competition.html"},
};
}  // namespace

CQuickReadDlg::CQuickReadDlg() : CKXDialog(kIddQuickRead) {}

std::string CQuickReadDlg::ButtonAddress(int id) {
    std::string home = GetQuickReadUrl();
    for (const ReadButton& b : kButtons) {
        if (b.id != id) continue;
        if (!*b.page) return home;
        const auto slash = home.find_last_of('/');
        const auto schemeEnd = home.find("://");
        // "http://host" and "http://host/dir/" both take the page below their folder.
        if (schemeEnd == std::string::npos || slash == std::string::npos || slash < schemeEnd + 3)
            home += '/';
        else
            home.erase(slash + 1);
        return home + b.page;
    }
    return {};
}

bool CQuickReadDlg::OnInitDialog() {
    CKXDialog::OnInitDialog();
    for (const ReadButton& b : kButtons) {
        if (auto* button = Item<CKXButtonImage>(b.id)) TheSkins().AddBtnImage(button, b.skin);
    }
    SetRgnImage("BookShare");
    LoadDefaultSkin();
    // The height is clamped at zero so that a dialog shorter than 40 pixels gets no negative size.
    m_view = new CKXHtmlView(this, QRect(0, 40, width(), std::max(0, height() - 40)), kView);
    AddResizeCtrl(0, 0, 0, 0, m_view);
    m_view->SetErrorPage(kResPage150);
    m_view->LoadPage(GetQuickReadUrl());
    return true;
}

bool CQuickReadDlg::OnCommand(int id) {
    const std::string address = ButtonAddress(id);
    // A command that arrives before OnInitDialog, or any id that is not in kButtons, is left to
    // the caller.
    if (address.empty() || !m_view) return false;
    m_view->LoadPage(address);
    return true;
}
