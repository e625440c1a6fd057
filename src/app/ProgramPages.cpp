#include "app/ProgramPages.h"

#include "app/BookShareDlg.h"
#include "settings_ui/SysSettingDlg.h"

void RegisterProgramPages() {
    // One line per page: CBookShareDlg::RegisterPageFactory(templateId, [] { return new CPageDlg(); });
    CBookShareDlg::RegisterPageFactory(112, [] { return new CSysSettingDlg(); });
}
