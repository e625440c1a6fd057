#include "app/ProgramPages.h"

#include "app/BookShareDlg.h"
#include "library_ui/DownloadMngrDlg.h"

void RegisterProgramPages() {
    // One line per page: CBookShareDlg::RegisterPageFactory(templateId, [] { return new CPageDlg(); });
    CBookShareDlg::RegisterPageFactory(107, [] { return new CDownloadMngrDlg(); });
}
