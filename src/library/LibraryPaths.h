#pragma once

#include <string>
#include <vector>

// Shelf categories in the order of the tree, the "转移至" menu and the category box.
inline constexpr const char* kShelfCategory = "我的书架";
inline constexpr const char* kRecycleBin = "回收站";
// The ten categories addressed by menu commands 35000 + i.
const std::vector<std::string>& TenCategories();
// Every name a task or book "type" may hold: the shelf, the ten, the recycle bin.
bool IsKnownCategory(const std::string& type);

// The save folder: conf.ini savePath (default: program folder + "Downloads/"), "\" read
// as "/", ending in exactly one separator.
std::string GetSaveFolder();
// Where content of category `type` lies: the save folder + type + "/" for a known
// category, the save folder itself for anything else (a type read from the library file
// never steers a path outside the save folder).
std::string GetCategoryFolder(const std::string& type);
std::string GetRecycleFolder();
// The save folder's "torrent/" folder, where the local .torrent files lie.
std::string GetTorrentFolder();

// What a move or a delete judges content by: the download root (the save folder) and the
// library's own folders, which are never content. Taken on the thread that reads the
// settings and handed to the mover with each job, so that no worker reads them.
struct ContentRoots {
    std::string saveFolder;               // ends in a separator
    std::vector<std::string> ownFolders;  // the save folder, the recycle bin, "torrent", the categories
};
ContentRoots CurrentContentRoots();

// The kernel's name for a task's content as one path segment ("/" and "\\" become "_"; an
// empty name, "." or ".." becomes the task's id).
std::string ContentFileName(const std::string& torrentName, const std::string& id);

// The kernel's resume file beside downloaded content.
std::string CompanionPath(const std::string& content);

// Path without trailing separators.
std::string TrimTrailingSeparators(const std::string& path);
