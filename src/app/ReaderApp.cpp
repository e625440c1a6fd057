#include "app/ReaderApp.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "app/Language.h"
#include "app/MainDlg.h"
#include "app/ProgramPages.h"
#include "app/SaveFailureNotice.h"
#include "bt/BtKernelStartup.h"
#include "bt/DLBT.h"
#include "library/Library.h"
#include "library_ui/LibraryOpen.h"
#include "platform/SessionEnd.h"
#include "platform/SingleInstance.h"
#include "settings/CredentialStore.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/UrlScheme.h"
#include "ui/AppMessageBox.h"
#include "util/AppPath.h"
#include "util/FolderLock.h"
#include "util/Utf8Path.h"
#include "util/Version.h"
#include "web/ResScheme.h"

namespace {

// Where the program was started: the books a command line names may be relative to it.
std::string CurrentFolder() {
    std::error_code ec;
    return PathUtf8(std::filesystem::current_path(ec));
}

unsigned TickCountMs() {
    using namespace std::chrono;
    return static_cast<unsigned>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

int CReaderApp::Run(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    // Help, version and a wrong option are answered before anything is touched.
    switch (const StartOptions options = ParseStartOptions(args); options.action) {
        case StartOptions::Action::Help:
            std::cout << StartUsageText();
            return 0;
        case StartOptions::Action::Version:
            std::cout << "quorvia " << GetBuildVersion() << "\n"
                      << "program folder: " << LocateProgramFolder() << "\n"
                      << "assets: " << GetAssetPath() << "\n";
            return 0;
        case StartOptions::Action::BadOption:
            std::cerr << "quorvia: unknown option '" << options.badOption << "' (see 'quorvia --help')\n";
            return 2;
        case StartOptions::Action::Run:
            break;
    }

    const bool install = IsSwitchPresent(args, "install");
    const bool uninstall = !install && IsSwitchPresent(args, "uninstall");
    // The installed package's system-wide desktop entry already handles quvo:// links; a
    // portable copy registers itself for this user at every start.
    if (install || !IsSystemInstall()) RegisterUrlScheme();

    using qv::platform::CInstanceGuard;
    using qv::platform::ForwardResult;
    CInstanceGuard guard;
    CInstanceGuard::State state = guard.Acquire();
    if (state == CInstanceGuard::State::kTaken) {
        // A running instance takes the request; when it ends first, this one runs instead.
        const ForwardResult forwarded = RunSecondInstance(args, install, uninstall, guard);
        if (forwarded == ForwardResult::kDelivered) return 0;
        state = forwarded == ForwardResult::kFirstGone ? CInstanceGuard::State::kOurs
                                                       : CInstanceGuard::State::kUnavailable;
    }
    if (state == CInstanceGuard::State::kUnavailable) return RefuseToStart(argc, argv);
    if (install) return 0;
    if (uninstall) {
        UnregisterUrlScheme();
        return 0;
    }
    return RunFirstInstance(argc, argv, args);
}

int CReaderApp::RefuseToStart(int argc, char** argv) {
    // Without a private folder there is no telling whether another instance runs, and two
    // would write one library file.
    const std::string text =
        "悦卷阅读器无法启动：找不到只属于当前用户的运行文件夹（XDG_RUNTIME_DIR 未设置或不可用，"
        "临时文件夹中的同名文件夹属于其他用户，程序文件夹“" +
        LocateProgramFolder() + "”中也无法建立），无法确保只运行一个悦卷阅读器。";
    std::cerr << "quorvia: " << text << "\n";
    UseChineseLocale();
    QApplication app(argc, argv);
    LoadQtTranslations(app);
    AppMessageBox(nullptr, text);
    return 1;
}

qv::platform::ForwardResult CReaderApp::RunSecondInstance(const std::vector<std::string>& args, bool install,
                                                          bool uninstall,
                                                          qv::platform::CInstanceGuard& guard) {
    // The channel needs Qt's core only; a second instance never shows a window.
    int argc = 1;
    char name[] = "quorvia";
    char* argv[] = {name, nullptr};
    QCoreApplication core(argc, argv);
    InstanceRequest request;
    if (install || uninstall) {
        if (uninstall) UnregisterUrlScheme();
        request.value = kCmdExitApp;
    } else {
        const std::string file = FileNameArgument(args);
        const std::vector<std::string> books = BookFileArguments(args, CurrentFolder());
        if (file.find("quvo://") != std::string::npos) {
            request.kind = InstanceRequest::Kind::CopyData;
            request.value = kCopyDataLink;
            request.data = file + '\0';  // the link travels with its terminating NUL
        } else if (!books.empty()) {
            request.kind = InstanceRequest::Kind::CopyData;
            request.value = kCopyDataBookFiles;
            for (const std::string& book : books) request.data += book + '\n';
        } else {
            request.value = kCmdShowMainWindow;
        }
    }
    return qv::platform::ForwardToFirstInstance(request, guard);
}

int CReaderApp::RunFirstInstance(int argc, char** argv, const std::vector<std::string>& args) {
    RegisterResScheme();  // the web engine only takes schemes declared before the application exists
    UseChineseLocale();
    QApplication app(argc, argv);
    LoadQtTranslations(app);
    QApplication::setApplicationName("Quorvia");
    // quorvia-cli shelf works on the same library and downloads; both must not run.
    const std::string folder = CIOUti::GetAppPath();
    CFolderLock folderLock(folder);
    const CFolderLock::State lock = folderLock.Acquire();
    if (lock == CFolderLock::State::kTaken || lock == CFolderLock::State::kBlocked) {
        const std::string text =
            lock == CFolderLock::State::kTaken ? FolderInUseText(folder) : FolderLockBlockedText(folder);
        std::cerr << "quorvia: " << text << "\n";
        AppMessageBox(nullptr, text);
        return 1;
    }
    return RunMainWindow(args);
}

std::string CReaderApp::FolderInUseText(const std::string& folder) {
    return "悦卷阅读器无法启动：quorvia-cli shelf 正在使用程序文件夹“" + folder +
           "”中的下载和书库，请先结束它。";
}

std::string CReaderApp::FolderLockBlockedText(const std::string& folder) {
    return std::string("悦卷阅读器无法启动：程序文件夹“") + folder + "”中的锁文件“" + CFolderLock::kFileName +
           "”无法打开（它属于其他用户，或不是普通文件），"
           "无法确定 quorvia-cli shelf 是否正在使用其中的下载和书库。请删除该文件后再启动。";
}

int CReaderApp::RunMainWindow(const std::vector<std::string>& args) {
    CIniFile& ini = TheIni();
    ini.SetFileName(CIOUti::GetAppPath() + "conf.ini");
    ini.ReadIniFile();

    std::string savedUser, savedPassword;
    LoadProtectedString(std::string("un_") + kCredentialTag, savedUser);
    LoadProtectedString(std::string("ps_") + kCredentialTag, savedPassword);

    const std::string pendingLink = FileNameArgument(args);
    std::srand(TickCountMs());

    // The library outlives every window; the main window lives until the routine returns,
    // after the kernel and the library are done.
    AppServices services;
    RegisterProgramPages(services);
    InstallLibrarySaveFailureNotice(services.library);
    CMainDlg mainDlg(services);
    mainDlg.SetSavedCredentials(savedUser, savedPassword);
    mainDlg.SetPendingLink(pendingLink);
    mainDlg.SetPendingBooks(BookFileArguments(args, CurrentFolder()));
    // The window does not exist yet, so the kernel's notice has no owner window.
    StartBtKernel([](const std::string& caption, const std::string& text) {
        QMessageBox::information(nullptr, QString::fromStdString(caption), QString::fromStdString(text),
                                 QMessageBox::Ok);
    });
    // Before the pages that show it are made; the reader and the shelf share it.
    OpenLibraryAndTell(services.library, nullptr);
    auto server = std::make_unique<qv::platform::CRequestServer>([&mainDlg](const InstanceRequest& request) {
        if (request.kind == InstanceRequest::Kind::CopyData)
            mainDlg.OnCopyData(request.value, request.data);
        else
            mainDlg.OnInstanceCommand(static_cast<int>(request.value));
    });
    server->Listen();
    // A logout or kill ends the program as the tray's exit does: downloads closed with
    // their companions, then the library and settings saved below.
    const qv::platform::CSessionEndWatch sessionEnd(
        [&mainDlg](qv::platform::EndRequest) { mainDlg.SendCommand(kCmdExitApp); });
    mainDlg.DoModal();  // whatever it returns, the shutdown below runs
    // Ending: a later start waits until this process is gone, then runs in its place.
    server.reset();

    // Fixed order: the main window has ended, then the kernel, then the library, then settings.
    DLBT_Shutdown();
    if (services.library.IsOpen()) services.library.Close();
    ShowPendingSaveFailureNotices();  // a failed last save of the library still tells the user
    // A failed settings write has been logged; with no window left, the exit code says it.
    return ini.WriteIniFile() == 0 ? 0 : 1;
}
