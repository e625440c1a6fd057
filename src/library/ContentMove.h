#pragma once

#include <string>
#include <vector>

#include "util/ResultCodes.h"

// The outcome of moving a book's content; `message` is ready to show the user.
struct FileMoveResult {
    qv::HResult hr = qv::Result::Ok;
    std::string message;
    bool ok() const { return qv::Succeeded(hr); }
};

// Moves the file or folder `source` into `targetFolder` and sets `newPath` to where it
// now lies. The old content and its ".dlbt" companion are deleted only once the new copy
// is complete and checked; on failure nothing is deleted and `newPath` is where the
// content lies: `source`, or — when even putting it back failed — its staging name beside
// the target. Nothing in the target is ever replaced: when its own name is taken there (by
// content, a companion, or a path in `reserved`: what other records point to, whether it
// exists yet or not), the content takes the first free name "name (2).ext", "name (3).ext", ...
// A source that does not exist has nothing to move: `newPath` is the target path.
FileMoveResult MoveContent(const std::string& source, const std::string& targetFolder, std::string& newPath,
                           const std::vector<std::string>& reserved = {});

// True when `path` lies inside the download root (the save folder, its categories and its
// other folders), judged after resolving symbolic links and "..", and is none of the
// library's own folders: the only content the library ever deletes.
bool IsDeletableContent(const std::string& path);

// Deletes a file, or a folder with everything in it, together with its companion; only
// IsDeletableContent paths, anything else is left alone (false).
bool DeleteContent(const std::string& path);
