// The main window with its real download page: link handling finds the page's
// operations, and the exit sequence closes every downloader before the kernel is told.
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QTimer>

#include "BtTestSupport.h"
#include "TestSupport.h"
#include "app/AppServices.h"
#include "app/BookShareDlg.h"
#include "app/MainDlg.h"
#include "app/ProgramPages.h"
#include "bt/DLBT.h"
#include "downloads/TaskEngine.h"
#include "library/DownloadTasks.h"
#include "library/Library.h"
#include "library_ui/DownloadMngrDlg.h"
#include "library_ui/LibraryOpen.h"
#include "platform/InstanceRequests.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "ui/ProgressListCtrl.h"
#include "util/FileSystem.h"
#include "web/ResScheme.h"
#include "xml/XmlDocument.h"

using namespace std::chrono_literals;

namespace {

TEST(DownloadPageExit, ExitReleasesEveryDownloaderBeforeTheKernelIsTold) {
    testsupport::TempDir dir;
    const std::string save = dir / "save/";
    const std::string dead = "http://127.0.0.1:" + std::to_string(testsupport::FreeTcpPort());
    TheIni().SetString(kConfigSection, "siteRoot", dead);
    TheIni().SetString(kConfigSection, "savePath", save);
    TheIni().SetInt(kConfigSection, "directClose", 0);
    std::filesystem::create_directories(dir / "src");
    testsupport::WriteFile(dir / "src/e.bin", bttest::PatternBytes(300000, 2));
    bttest::MakeTorrentFile(dir / "src/e.bin", dir / "e.torrent", "");
    std::filesystem::create_directories(save + "其它类别");
    testsupport::WriteFile(save + "其它类别/e.bin", std::string(4000, 'e'));

    static AppServices services;  // the pages' factories keep it
    // As start-up does: the library is open before the pages that show it are made.
    ASSERT_TRUE(OpenLibraryAndTell(services.library, nullptr).message.empty());
    RegisterProgramPages(services);
    CMainDlg dlg(services);
    DLBT_HANDLE handle = nullptr;
    int rowsAtExit = -1;
    QTimer::singleShot(0, &dlg, [&] {
        IDownloadTasks* page = services.downloads;
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page, dynamic_cast<IDownloadTasks*>(dlg.Container()->DownloadPage()));
        page->SelectDownloadingNode();
        ASSERT_EQ(page->StartTask("e", dir / "e.torrent", "a", "退出", "其它类别", 1, "3"), 1);
        auto* panel = dynamic_cast<CDownloadMngrDlg*>(page);
        handle = panel->Engine().DownloaderOf(panel->Engine().TaskIds().at(0));
        // Running (checked, nothing to download from): its companion has something to say.
        ASSERT_TRUE(testsupport::WaitFor(
            [&] { return DLBT_Downloader_GetState(handle) == DLBT_STATE_DOWNLOADING; }, 10s, true));
        dlg.SendCommand(kCmdExitApp);
        rowsAtExit = panel->TaskList()->GetItemCount();
    });
    EXPECT_EQ(dlg.DoModal(), qv::DialogResult::Ok);
    EXPECT_EQ(rowsAtExit, 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(DLBT_Downloader_GetState(handle), DLBT_STATE_UNKNOWN);
    EXPECT_TRUE(FileExists(save + "其它类别/e.bin.dlbt")) << "closed with its companion written";
    // The library start-up opened is the one the page used, and it is saved at the end.
    EXPECT_TRUE(services.library.IsOpen());
    std::string status;
    GetListItemAttribute(services.library.Document(), "list", "id", "e", "status", status);
    EXPECT_EQ(status, "0");
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::TempDir home;
    testsupport::TempDir runtime;
    ::setenv("QUORVIA_HOME", home.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    RegisterResScheme();
    QApplication app(argc, argv);
    bttest::StartQuietKernel();
    const int result = RUN_ALL_TESTS();
    DLBT_Shutdown();
    return result;
}
