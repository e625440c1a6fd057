#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "library/LibraryPaths.h"

// The outcome of moving a book's content.
struct FileMoveResult {
    std::error_code error;
    // Why it failed, ready to show the user; empty otherwise.
    std::string message;
    // The content was not ours to move (it lies outside the download root, or is one of
    // the library's own folders): it stayed where it is and nothing was touched.
    bool kept = false;
    bool ok() const { return !error; }
};

// Staging copies and names of moves under way start with this; a move the program did not
// live to finish leaves one behind, and RemoveStagingCopies deletes it at the next start.
inline constexpr const char* kStagingPrefix = ".quorvia-move-";

// Moves the file or folder `source` into `targetFolder` and sets `newPath` to where it
// now lies. Only content is moved: a source that IsDeletableContent refuses stays where it
// is (`kept`, `newPath` = `source`). The old content and its ".dlbt" companion are deleted
// only once the new copy is complete and checked; on failure nothing is deleted and
// `newPath` is where the content lies: `source`, or — when even putting it back failed —
// its staging name beside the target. Nothing in the target is ever replaced: when its own
// name is taken there (by content, a companion, or a path in `reserved`: what other
// records point to, whether it exists yet or not), the content takes the first free name
// "name (2).ext", "name (3).ext", ... A source that does not exist has nothing to move:
// `newPath` is the free target path. Safe on a worker: it reads no settings.
FileMoveResult MoveContent(const std::string& source, const std::string& targetFolder, std::string& newPath,
                           const std::vector<std::string>& reserved, const ContentRoots& roots);

// `folder` + `name` when neither content, a companion nor a path in `reserved` takes it;
// else the first free "name (2).ext", "name (3).ext", ... (a folder: "name (2)").
std::string FreeContentPath(const std::string& folder, const std::string& name, bool isFolder,
                            const std::vector<std::string>& reserved);

// True when `path` lies inside the download root (the save folder, its categories and its
// other folders), judged after resolving symbolic links and "..", and is none of the
// library's own folders: the only content the library ever moves or deletes.
bool IsDeletableContent(const std::string& path, const ContentRoots& roots);

// Deletes a file, or a folder with everything in it, together with its companion; only
// IsDeletableContent paths, anything else is left alone (false).
bool DeleteContent(const std::string& path, const ContentRoots& roots);

// Deletes the staging copies (kStagingPrefix) that interrupted moves left in the save
// folder and its categories, except those in `keep` (a record that points at one: the
// content lay only there when a move could not be put back). Returns how many went.
int RemoveStagingCopies(const ContentRoots& roots, const std::vector<std::string>& keep);
