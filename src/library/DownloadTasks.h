#pragma once

#include <string>

// What the download page offers the rest of the program: link handling selects the
// "正在下载" node and starts a task there; the main window's exit step releases every
// downloader before the kernel is told to shut down. The page implements it and is
// handed to its callers by start-up.
class IDownloadTasks {
public:
    virtual ~IDownloadTasks() = default;

    // Selects the category tree's "正在下载" node again (the task list shows).
    virtual void SelectDownloadingNode() = 0;
    // 1 started, 0 refused; a refusal is reported to the user by the task engine.
    virtual int StartTask(const std::string& id, const std::string& torrentPath, const std::string& author,
                          const std::string& bookName, const std::string& type, int isNew,
                          const std::string& bookID) = 0;
    // Releases every task's and book's downloader (files kept) and frees the entries.
    virtual void ReleaseAllDownloaders() = 0;
};
