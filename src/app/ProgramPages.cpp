/*
 * Each factory registered with the book-share container builds one page and hands it what it uses
 * of the shared services. The download manager and the reader also publish themselves in
 * `services` and withdraw when destroyed, so code that reaches them through `services` finds null
 * once the page is gone.
 */
#include "app/ProgramPages.h"

#include <QTimer>

#include "app/AppServices.h"
#include "app/BookShareDlg.h"
#include "app/MainDlgIds.h"
#include "library_ui/DownloadMngrDlg.h"
#include "library_ui/DownloadMngrIds.h"
#include "reader/ReadWindowDlg.h"
#include "reader/ReaderIds.h"
#include "settings_ui/SettingsIds.h"
#include "settings_ui/SysSettingDlg.h"
#include "share/ShareResDlg.h"
#include "share/ShareTemplates.h"

namespace {
// The reader is the timer's context object, so if it is destroyed within these 5000 ms the shelf
// call is dropped.
constexpr int kShelfPicturesDelayMs = 5000;
}  // namespace

void RegisterProgramPages(AppServices& services) {
    CBookShareDlg::RegisterPageFactory(IDD_DOWNLOADMNGR, [&services] {
        auto* page = new CDownloadMngrDlg(services.library, services.downloadService.Engine());
        IDownloadTasks* tasks = page;
        services.downloads = tasks;
        // Clears the slot only while it still points at this page, so a newer page made by a later
        // call of the factory stays published.
        QObject::connect(page, &QObject::destroyed, [&services, tasks] {
            if (services.downloads == tasks) services.downloads = nullptr;
        });
        // "阅读" shows the reader's page as its button in the page's container does.
        page->SetReaderPage([&services] { return services.reader; },
                            [page] {
                                if (CKXDialog* container = OwningDialog(page->parentWidget()))
                                    container->SendCommand(BookShareIds::kReaderButton);
                            });
        return page;
    });
    CBookShareDlg::RegisterPageFactory(IDD_READWINDOW, [&services] {
        auto* reader = new CReadWindowDlg();
        reader->SetLibrary(services.library);
        services.reader = reader;
        QObject::connect(reader, &QObject::destroyed, [&services, reader] {
            if (services.reader == reader) services.reader = nullptr;
        });
        // Once start-up is over, the newest shelf books get the picture their first opening shows.
        QTimer::singleShot(kShelfPicturesDelayMs, reader, [reader] { reader->PrepareShelf(); });
        return reader;
    });
    CBookShareDlg::RegisterPageFactory(IDD_SHARERES, [] { return new CShareResDlg(); });
    CBookShareDlg::RegisterPageFactory(SysSettingIds::kIddSysSetting,
                                       [&services] { return new CSysSettingDlg(services.updates); });
}
