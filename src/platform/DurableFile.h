#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <system_error>

namespace qv::platform {

// A file written piece by piece and put in place whole: the data goes to a temporary file
// beside `path`; Commit flushes it to the disk and replaces `path` with it in one step
// (rename here; ReplaceFileW or MoveFileExW on Windows), then makes the replacement
// itself durable where the system allows. Without a successful Commit the temporary file
// is removed and `path` stays as it was.
class CDurableFile {
public:
    CDurableFile();
    ~CDurableFile();
    CDurableFile(const CDurableFile&) = delete;
    CDurableFile& operator=(const CDurableFile&) = delete;

    // `mode` is the new file's permission bits here (exactly, whatever the umask); Windows
    // files take their folder's rights.
    [[nodiscard]] std::error_code Open(const std::string& path, unsigned mode = 0644);
    [[nodiscard]] std::error_code Write(const char* data, std::size_t size);
    [[nodiscard]] std::error_code Commit();
    void Discard();
    bool IsOpen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// CDurableFile in one call.
[[nodiscard]] std::error_code WriteFileDurably(const std::string& path, const std::string& data,
                                               unsigned mode = 0644);

}  // namespace qv::platform
