#include "app/AboutDlg.h"

#include "app/MainDlgIds.h"

#include "ui/KXButtonImage.h"

CAboutDlg::CAboutDlg(QWidget* parent) : CCaptionDlg(AboutIds::kIddAbout, parent) { ClearMainStyle(); }

bool CAboutDlg::OnInitDialog() {
    CCaptionDlg::OnInitDialog();
    SetRgnImage("About");
    if (auto* ok = Item<CKXButtonImage>(1)) TheSkins().AddBtnImage(ok, "confirm");
    // The picture says it all: the template's text and icon stay hidden.
    for (int id : {2001, 2002, 2003}) {
        if (QWidget* w = GetDlgItem(id)) w->hide();
    }
    LoadDefaultSkin();
    return true;
}
