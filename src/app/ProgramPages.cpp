#include "app/ProgramPages.h"

#include "app/BookShareDlg.h"
#include "library_ui/DownloadMngrDlg.h"
#include "settings_ui/SysSettingDlg.h"
#include "share/ShareResDlg.h"

void RegisterProgramPages() {
    // One line per page: CBookShareDlg::RegisterPageFactory(templateId, [] { return new CPageDlg(); });
    CBookShareDlg::RegisterPageFactory(107, [] { return new CDownloadMngrDlg(); });
    CBookShareDlg::RegisterPageFactory(108, [] { return new CShareResDlg(); });
    CBookShareDlg::RegisterPageFactory(112, [] { return new CSysSettingDlg(); });
}
