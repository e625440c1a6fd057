/*
 * Answers where the library's content lives, using the save folder read from the settings on each
 * call. The category, recycle-bin and torrent folders are built from it, and CurrentContentRoots
 * packs the save folder and every own folder into one value for the mover. The remaining helpers
 * turn a torrent name into a single path segment, give the resume file beside content, and strip
 * trailing separators.
 */
#include "library/LibraryPaths.h"

#include <algorithm>

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "util/AppPath.h"
#include "util/FileSystem.h"

// A function-local static, built once on first use; every caller gets the same vector by
// reference.
const std::vector<std::string>& TenCategories() {
    static const std::vector<std::string> names = {"古典哲学", "小说传记", "玄幻魔幻", "儿童文学",
                                                   "成功励志", "营销管理", "电脑网络", "科普教育",
                                                   "漫画系列", "其它类别"};
    return names;
}

bool IsKnownCategory(const std::string& type) {
    // Comparison is exact, byte for byte: a type that differs in spacing or case is unknown, and
    // GetCategoryFolder then falls back to the save folder.
    if (type == kShelfCategory || type == kRecycleBin) return true;
    const auto& ten = TenCategories();
    return std::find(ten.begin(), ten.end(), type) != ten.end();
}

std::string GetSaveFolder() {
    std::string folder = TheIni().GetString(kConfigSection, "savePath", "");
    // An empty value would make the file system root the save folder.
    if (folder.empty()) folder = CIOUti::GetAppPath() + "Downloads/";
    // Backslashes are turned into "/" before the trailing separator is added, so "D:\Books"
    // becomes "D:/Books" and then gains one closing separator.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return WithTrailingSeparator(folder);
}

std::string GetCategoryFolder(const std::string& type) {
    const std::string save = GetSaveFolder();
    return IsKnownCategory(type) ? save + type + kPathSeparator : save;
}

std::string GetRecycleFolder() { return GetSaveFolder() + kRecycleBin + kPathSeparator; }

std::string GetTorrentFolder() { return GetSaveFolder() + "torrent" + kPathSeparator; }

ContentRoots CurrentContentRoots() {
    ContentRoots roots;
    roots.saveFolder = GetSaveFolder();
    // Fourteen entries in all: these four plus the ten categories. Only the first ends in a
    // separator; the rest are the bare folder paths.
    roots.ownFolders = {roots.saveFolder, roots.saveFolder + kRecycleBin, roots.saveFolder + "torrent",
                        roots.saveFolder + kShelfCategory};
    for (const std::string& c : TenCategories()) roots.ownFolders.push_back(roots.saveFolder + c);
    return roots;
}

std::string ContentFileName(const std::string& torrentName, const std::string& id) {
    std::string name = torrentName;
    // Only separators are replaced, so "a/b\c" becomes "a_b_c" and "../x" becomes ".._x": either
    // way the name stays one segment inside its folder.
    for (char& c : name)
        if (c == '/' || c == '\\') c = '_';
    if (name.empty() || name == "." || name == "..") name = id;
    return name;
}

// Trimming first gives "dir.dlbt" for "dir/", not "dir/.dlbt".
std::string CompanionPath(const std::string& content) { return TrimTrailingSeparators(content) + ".dlbt"; }

std::string TrimTrailingSeparators(const std::string& path) {
    std::string out = path;
    while (out.size() > 1 && (out.back() == '/' || out.back() == '\\')) out.pop_back();
    return out;
}
