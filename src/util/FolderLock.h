#pragma once

#include <string>

#include "platform/FileLock.h"

// The program folder's own lock, held by whichever program works on its download.xml and
// downloads: the client, or quorvia-cli shelf. Two of them would each write the library
// file and open the same downloads. The lock goes with the process, even a killed one.
class CFolderLock {
public:
    // kUnavailable: the lock file cannot be made (the folder cannot be written): work goes
    // on as before. kBlocked: something is at its name that cannot be opened or is not a
    // plain file: both programs refuse to start.
    using State = CFileLock::State;
    static constexpr const char* kFileName = ".quorvia.lock";

    // `folder` ends with a separator.
    explicit CFolderLock(std::string folder);

    State Acquire();

private:
    std::string m_path;
    CFileLock m_lock;
};
