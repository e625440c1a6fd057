#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <system_error>

namespace qv::platform {

// Permission bits of a new file here (Windows files take their folder's rights). What the
// user keeps, a book's companion, a made .torrent, a fetched file, honours the user's
// umask as any program's documents do; the program's own records (settings, the library,
// reading places, page pictures) are the owner's alone.
constexpr unsigned kFileModeFromUmask = 0x80000000u;  // 0666 less the umask
constexpr unsigned kPrivateFileMode = 0600;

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

    // `mode` is the new file's permission bits (exactly, whatever the umask), or
    // kFileModeFromUmask.
    [[nodiscard]] std::error_code Open(const std::string& path, unsigned mode = kFileModeFromUmask);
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
                                               unsigned mode = kFileModeFromUmask);

// Copies one regular file to `to` (made, or emptied when it exists) and flushes the copy to
// the disk, so that the source may be deleted once this returns. The copy gets the
// source's permission bits here, its attributes on Windows.
[[nodiscard]] std::error_code CopyFileDurably(const std::string& from, const std::string& to);

// Gives `from` (a file or a folder) the name `to` on the same volume in one step, never
// replacing what is there (std::errc::file_exists). Where the file system cannot promise
// that (network file systems here), a check just before stands in.
[[nodiscard]] std::error_code RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace qv::platform
