#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

namespace qv::platform {

// A file opened for writing at any offset, made if missing and never truncated, and
// closed when it goes. Others may read and write the file meanwhile.
class CFileWriter {
public:
    CFileWriter();
    ~CFileWriter();
    CFileWriter(const CFileWriter&) = delete;
    CFileWriter& operator=(const CFileWriter&) = delete;

    // The folder must exist (an error otherwise).
    [[nodiscard]] std::error_code Open(const std::string& path);
    bool IsOpen() const;
    void Close();
    // False once `path` no longer names the open file (deleted, or replaced by another).
    bool StillAt(const std::string& path) const;

    // Writes all `size` bytes at `offset`, growing the file as needed.
    [[nodiscard]] std::error_code WriteAt(std::uint64_t offset, const char* data, std::size_t size);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace qv::platform
