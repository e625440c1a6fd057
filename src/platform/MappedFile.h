#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <system_error>

namespace qv::platform {

// A regular file's bytes mapped read-only for as long as the object lives: a file of
// hundreds of megabytes is checked without being copied into memory.
class CMappedFile {
public:
    CMappedFile();
    ~CMappedFile();
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    // Anything but a regular file (a folder, a device) is refused (std::errc::invalid_argument).
    [[nodiscard]] std::error_code Open(const std::string& path);
    bool IsOpen() const;
    // Null for an empty file (and before a successful Open).
    const unsigned char* data() const;
    std::size_t size() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace qv::platform
