#pragma once

#include "library/Library.h"
#include "library/LibraryWriter.h"
#include "library_ui/DownloadService.h"
#include "ui/WakeTarget.h"

class CReadWindowDlg;
class IDownloadTasks;
class IUpdateFlowOwner;

// What start-up owns and hands by reference to the windows it makes: the library the
// download page, the shelf and the reader share (its saves written off the window's
// thread), the download engine the page drives, and the services windows offer one
// another, each set by whoever makes it, so that nobody searches the widget tree for them.
// It outlives every window.
struct AppServices {
    AppServices() { library.SetWriter(&libraryWriter); }
    ~AppServices() { library.SetWriter(nullptr); }
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    CLibrary library;
    CWakeTarget libraryWritten{[this] { libraryWriter.OnWritesFinished(); }};
    CLibraryWriter libraryWriter{library, [this] { libraryWritten.Wake(); }};
    CDownloadService downloadService{library};
    // The download page's task operations, once the page exists; null otherwise.
    IDownloadTasks* downloads = nullptr;
    // The reader page, once it exists; null otherwise.
    CReadWindowDlg* reader = nullptr;
    // The main window's update flow, which the settings panel's update button runs.
    IUpdateFlowOwner* updates = nullptr;
};
