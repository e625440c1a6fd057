#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

namespace qv::platform {

// A file opened for reading at any offset (several threads may each hold their own),
// closed when it goes.
class CFileReader {
public:
    enum class Access {
        kRandom,
        kSequential,  // read mostly front to back: the system may read ahead
    };

    CFileReader();
    ~CFileReader();
    CFileReader(const CFileReader&) = delete;
    CFileReader& operator=(const CFileReader&) = delete;

    [[nodiscard]] std::error_code Open(const std::string& path, Access access = Access::kRandom);
    bool IsOpen() const;
    void Close();
    // False once `path` no longer names the open file (deleted, or replaced by another).
    bool StillAt(const std::string& path) const;

    // Reads exactly `size` bytes at `offset`; a file that ends first is an error
    // (std::errc::io_error).
    [[nodiscard]] std::error_code ReadAt(std::uint64_t offset, char* buffer, std::size_t size);

    // False only when the system tells that no byte of [offset, offset + size) was ever
    // written (a hole of a sparse file, or past the end); true when it may hold data.
    bool MayHoldData(std::uint64_t offset, std::uint64_t size);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace qv::platform
