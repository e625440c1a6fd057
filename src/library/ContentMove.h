#pragma once

#include <string>

#include "util/ResultCodes.h"

// The outcome of moving a book's content; `message` is ready to show the user.
struct FileMoveResult {
    HRESULT hr = S_OK;
    std::string message;
    bool ok() const { return Succeeded(hr); }
};

// Moves the file or folder `source` into `targetFolder` under its own name and sets
// `newPath` to where it now lies. The old content and its ".dlbt" companion are deleted
// only once the new copy is complete and checked; on failure nothing is deleted and
// `newPath` is where the content lies: `source`, or — when even putting it back failed —
// its staging name beside the target. Content of the same name already in the target is replaced.
// A source that does not exist has nothing to move: `newPath` is the target path.
FileMoveResult MoveContent(const std::string& source, const std::string& targetFolder, std::string& newPath);

// Deletes a file, or a folder with everything in it, together with its companion.
// Refuses the library's own folders (save, category, recycle, torrent) and the root.
bool DeleteContent(const std::string& path);
