#pragma once

#include <cstdint>
#include <string>

// An exclusive lock on a file (made when missing), held until this object goes or the
// process ends, however it ends: what decides which process works on something. A
// second lock on the same file is refused even within the same process.
class CFileLock {
public:
    enum class State {
        kOurs,
        kTaken,  // another process holds it
        // There is no lock file and none can be made (a read-only folder), or the system
        // cannot lock it.
        kUnavailable,
        // Something is at the path that cannot be opened or is not a plain file (another
        // account's file, a link, a folder): nobody can tell whether it is taken.
        kBlocked,
    };

    CFileLock() = default;
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // Tries to take the lock on `path`; once ours it stays ours.
    State Acquire(const std::string& path);

private:
    std::intptr_t m_handle = -1;  // the file's descriptor here, its HANDLE on Windows
};
