#include "app/ProgramPages.h"

#include <QTimer>

#include "app/AppServices.h"
#include "app/BookShareDlg.h"
#include "library_ui/DownloadMngrDlg.h"
#include "reader/ReadWindowDlg.h"
#include "settings_ui/SysSettingDlg.h"
#include "share/ShareResDlg.h"

namespace {
constexpr int kShelfPicturesDelayMs = 5000;
}  // namespace

void RegisterProgramPages(AppServices& services) {
    CBookShareDlg::RegisterPageFactory(107, [&services] {
        auto* page = new CDownloadMngrDlg(services.library, services.downloadService.Engine());
        IDownloadTasks* tasks = page;
        services.downloads = tasks;
        QObject::connect(page, &QObject::destroyed, [&services, tasks] {
            if (services.downloads == tasks) services.downloads = nullptr;
        });
        return page;
    });
    CBookShareDlg::RegisterPageFactory(106, [&services] {
        auto* reader = new CReadWindowDlg();
        reader->SetLibrary(services.library);
        // Once start-up is over, the newest shelf books get the picture their first opening shows.
        QTimer::singleShot(kShelfPicturesDelayMs, reader, [reader] { reader->PrepareShelf(); });
        return reader;
    });
    CBookShareDlg::RegisterPageFactory(108, [] { return new CShareResDlg(); });
    CBookShareDlg::RegisterPageFactory(112, [&services] { return new CSysSettingDlg(services.updates); });
}
