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
        kTaken,        // another process holds it
        kUnavailable,  // the lock file cannot be made or locked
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
