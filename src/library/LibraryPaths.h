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

// The kernel's resume file beside downloaded content.
std::string CompanionPath(const std::string& content);

// Path without trailing separators.
std::string TrimTrailingSeparators(const std::string& path);
