#include "app/ProgramPages.h"

#include "app/BookShareDlg.h"

void RegisterProgramPages() {
    // One line per page: CBookShareDlg::RegisterPageFactory(templateId, [] { return new CPageDlg(); });
}
