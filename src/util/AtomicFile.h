#pragma once

#include <cstddef>
#include <string>

#include "util/ResultCodes.h"

// A file written piece by piece and put in place whole: the data goes to a temporary
// file beside `path`; Commit flushes it to disk and renames it over `path`. Destroyed
// (or discarded) without a successful Commit, it removes the temporary file and `path`
// stays as it was. WriteFileAtomic is this in one call. Failures are returned, not logged.
class CAtomicFile {
public:
    CAtomicFile() = default;
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // `mode` applies to the new file exactly (0600 for secrets), whatever the umask.
    [[nodiscard]] HRESULT Open(const std::string& path, unsigned mode = 0644);
    [[nodiscard]] HRESULT Write(const char* data, std::size_t size);
    [[nodiscard]] HRESULT Commit();
    void Discard();
    bool IsOpen() const { return m_fd >= 0; }

private:
    std::string m_path;
    std::string m_tmp;
    int m_fd = -1;
};
