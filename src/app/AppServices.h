#pragma once

#include "library/Library.h"
#include "library_ui/DownloadService.h"

class IDownloadTasks;
class IUpdateFlowOwner;

// What start-up owns and hands by reference to the windows it makes: the library the
// download page, the shelf and the reader share, the download engine the page drives, and
// the services windows offer one another, each set by whoever makes it, so that nobody
// searches the widget tree for them. It outlives every window.
struct AppServices {
    CLibrary library;
    CDownloadService downloadService{library};
    // The download page's task operations, once the page exists; null otherwise.
    IDownloadTasks* downloads = nullptr;
    // The main window's update flow, which the settings panel's update button runs.
    IUpdateFlowOwner* updates = nullptr;
};
