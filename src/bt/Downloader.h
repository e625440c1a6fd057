#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bt/DLBT.h"

// The kernel's downloader as the rest of the program uses it: UTF-8 paths and names in and
// out, an empty result where the kernel has nothing to say, and one owner that closes it.
// The DLBT_* functions stay the kernel's own interface.
class CDownloader {
public:
    CDownloader() = default;
    // Takes over an open downloader.
    explicit CDownloader(DLBT_HANDLE h) : m_h(h) {}
    // Closes it with its files kept (the companion is written): this can take seconds, so
    // a window hands the handle to a worker with Detach instead.
    ~CDownloader();
    CDownloader(CDownloader&& other) noexcept;
    CDownloader& operator=(CDownloader&& other) noexcept;
    CDownloader(const CDownloader&) = delete;
    CDownloader& operator=(const CDownloader&) = delete;

    // `torrent` saved into `saveFolder`, resuming from its companion; empty when the kernel
    // refuses it.
    static std::optional<CDownloader> Open(const std::string& torrent, const std::string& saveFolder);
    // `torrent` whose content (its single file or top folder) lies exactly at `contentPath`,
    // whatever its base name, resuming from `contentPath` + ".dlbt"; empty when refused.
    static std::optional<CDownloader> OpenAt(const std::string& torrent, const std::string& contentPath);

    explicit operator bool() const { return m_h != nullptr; }
    DLBT_HANDLE Handle() const { return m_h; }
    // Gives up the downloader without closing it; this object is empty afterwards.
    DLBT_HANDLE Detach();
    // Closes it now; `deleteFiles` deletes the data and the companion.
    void Close(bool deleteFiles);

private:
    DLBT_HANDLE m_h = nullptr;
};

// An open downloader, not owned: what the kernel returns, 0 when it refuses.
DLBT_HANDLE OpenDownloader(const std::string& torrent, const std::string& saveFolder);
// The same for content lying exactly at `contentPath` (see CDownloader::OpenAt).
DLBT_HANDLE OpenDownloaderAt(const std::string& torrent, const std::string& contentPath);

// UTF-8 reads of a downloader; empty when the kernel does not know. No length is too long.
std::optional<std::string> DownloaderTorrentName(DLBT_HANDLE h);
std::optional<std::string> DownloaderInfoHash(DLBT_HANDLE h);
std::optional<std::string> DownloaderErrorText(DLBT_HANDLE h);
// `onDisk`: the full path on disk; otherwise the path inside the torrent.
std::optional<std::string> DownloaderFilePath(DLBT_HANDLE h, int index, bool onDisk);

// A connected peer of a downloader.
struct DownloaderPeer {
    std::string ip;      // without the port
    std::string client;  // the peer's program as it announces itself
    int downloadSpeed = 0;
    int uploadSpeed = 0;
    std::int64_t downloadedBytes = 0;
    std::int64_t uploadedBytes = 0;
};
// The connected peers as of the kernel's last refresh; empty for an unknown handle.
std::vector<DownloaderPeer> DownloaderPeers(DLBT_HANDLE h);
