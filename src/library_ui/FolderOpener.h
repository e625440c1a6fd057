#pragma once

#include <functional>
#include <string>

class QObject;

// What the open-folder command shows: an item selected in its folder, or a folder.
struct FolderRequest {
    std::string path;     // absolute, local
    bool select = false;  // true: `path` exists and is shown selected in its folder
    bool operator==(const FolderRequest&) const = default;
};

// From the selected item's path P: P itself, selected, when it exists; else the folder
// part of P when that exists; else the save folder (also for an empty or relative P).
FolderRequest MakeFolderRequest(const std::string& itemPath);

// Asks the desktop's file manager over D-Bus (org.freedesktop.FileManager1.ShowItems)
// to show the item selected, without waiting for it; when no file manager answers, the
// folder opens with the desktop's default handler. A folder request opens the folder.
// `context` ends the wait for the answer when it goes. `shown` (optional) learns which
// way the request went: "dbus" or "open".
void ShowInFileManager(const FolderRequest& request, QObject* context,
                       std::function<void(const std::string& how)> shown = nullptr);
