#pragma once

#include <functional>
#include <optional>
#include <string>

#include "bt/DLBT.h"

// What a made torrent says of itself besides its files.
struct NewTorrentInfo {
    std::string publisher;
    std::string publisherUrl;
    std::string comment;
    bool privateTorrent = false;
};

// A torrent being made, as the rest of the program uses the kernel's maker: UTF-8 in, one
// owner that releases it. The DLBT_* functions stay the kernel's own interface.
class CNewTorrent {
public:
    // Called after every hashed piece; false cancels the make.
    using Progress = std::function<bool(int piecesDone, int pieceCount)>;

    // Hashes the file or folder `source` (blocking until done); empty when the source is
    // missing, empty or unreadable, an argument is invalid or the make was cancelled.
    static std::optional<CNewTorrent> Make(const std::string& source, int pieceSize,
                                           const NewTorrentInfo& info, const Progress& progress = {});

    ~CNewTorrent();
    CNewTorrent(CNewTorrent&& other) noexcept;
    CNewTorrent& operator=(CNewTorrent&& other) noexcept;
    CNewTorrent(const CNewTorrent&) = delete;
    CNewTorrent& operator=(const CNewTorrent&) = delete;

    // False for an empty URL.
    bool AddTracker(const std::string& url, int tier);
    // Writes the .torrent file; a file already at `path` survives a failed save.
    [[nodiscard]] bool Save(const std::string& path) const;
    DLBT_HANDLE Handle() const { return m_h; }

private:
    explicit CNewTorrent(DLBT_HANDLE h) : m_h(h) {}
    DLBT_HANDLE m_h = nullptr;
};
