/*
 * Wraps the kernel's wide-character downloader calls so callers deal in UTF-8 strings, optional
 * results and one owning object. CDownloader holds a single handle; moves hand it over by swapping
 * in null, so exactly one object ever releases it, with its files kept unless Close says
 * otherwise. Every text getter goes through ReadText, which retries with growing buffers, and the
 * peer list is copied out before the kernel's own list is freed.
 */
#include "bt/Downloader.h"

#include <utility>
#include <vector>

#include "util/TextCodec.h"

namespace {

// The kernel fills a buffer it is given and fails when it is too short: longer ones are
// tried until the text fits (paths may be far longer than 260 characters).
template <class Read>
std::optional<std::string> ReadText(Read read) {
    // Four tries: 512, 2048, 8192 and 32768 characters; the next size, 131072, ends the loop with
    // no result.
    for (int size = 512; size <= 65536; size *= 4) {
        std::vector<wchar_t> buffer(static_cast<std::size_t>(size), L'\0');
        // A zero return means the text fit; any other value is taken as too short and the next
        // size is tried.
        if (read(buffer.data(), size) == 0) return WideToUtf8(buffer.data());
    }
    return std::nullopt;
}

}  // namespace

CDownloader::~CDownloader() { Close(false); }

CDownloader::CDownloader(CDownloader&& other) noexcept : m_h(std::exchange(other.m_h, nullptr)) {}

CDownloader& CDownloader::operator=(CDownloader&& other) noexcept {
    if (this != &other) {
        // The handle held so far is released first, files kept, so assigning over an open
        // downloader does not leak it.
        Close(false);
        m_h = std::exchange(other.m_h, nullptr);
    }
    return *this;
}

std::optional<CDownloader> CDownloader::Open(const std::string& torrent, const std::string& saveFolder) {
    DLBT_HANDLE h = OpenDownloader(torrent, saveFolder);
    if (!h) return std::nullopt;
    return CDownloader(h);
}

std::optional<CDownloader> CDownloader::OpenAt(const std::string& torrent, const std::string& contentPath) {
    DLBT_HANDLE h = OpenDownloaderAt(torrent, contentPath);
    if (!h) return std::nullopt;
    return CDownloader(h);
}

DLBT_HANDLE CDownloader::Detach() { return std::exchange(m_h, nullptr); }

void CDownloader::Close(bool deleteFiles) {
    // m_h is nulled before the release, so a later Close or the destructor does nothing.
    if (m_h) DLBT_Downloader_Release(std::exchange(m_h, nullptr), deleteFiles ? 1 : 0);
}

DLBT_HANDLE OpenDownloader(const std::string& torrent, const std::string& saveFolder) {
    // Started unpaused, resuming from its companion, not sequential, with no open flags.
    return DLBT_Downloader_Initialize(Utf8ToWide(torrent).c_str(), Utf8ToWide(saveFolder).c_str(), 0, 1, 0, 0,
                                      0, 0);
}

DLBT_HANDLE OpenDownloaderAt(const std::string& torrent, const std::string& contentPath) {
    return DLBT_Downloader_Initialize(Utf8ToWide(torrent).c_str(), Utf8ToWide(contentPath).c_str(), 0, 1, 0,
                                      DLBT_OPEN_AT_CONTENT, 0, 0);
}

std::optional<std::string> DownloaderTorrentName(DLBT_HANDLE h) {
    return ReadText([h](wchar_t* b, int n) { return DLBT_Downloader_GetTorrentName(h, b, n); });
}

std::optional<std::string> DownloaderInfoHash(DLBT_HANDLE h) {
    return ReadText([h](wchar_t* b, int n) { return DLBT_Downloader_GetInfoHash(h, b, n); });
}

std::optional<std::string> DownloaderErrorText(DLBT_HANDLE h) {
    return ReadText([h](wchar_t* b, int n) { return DLBT_Downloader_GetErrorText(h, b, n); });
}

std::optional<std::string> DownloaderFilePath(DLBT_HANDLE h, int index, bool onDisk) {
    return ReadText([h, index, onDisk](wchar_t* b, int n) {
        return DLBT_Downloader_GetFilePathName(h, index, b, n, onDisk ? 1 : 0);
    });
}

std::vector<DownloaderPeer> DownloaderPeers(DLBT_HANDLE h) {
    std::vector<DownloaderPeer> peers;
    DLBT_PEER_INFO* list = nullptr;
    const int count = DLBT_GetDownloaderPeerInfoList(h, &list);
    // The list pointer, not the count, decides whether anything came back.
    if (!list) return peers;
    for (int i = 0; i < count; ++i) {
        const DLBT_PEER_INFO& p = list[i];
        peers.push_back({WideToUtf8(p.ip), WideToUtf8(p.client), p.downloadSpeed, p.uploadSpeed,
                         p.downloadedBytes, p.uploadedBytes});
    }
    // Freed only after every string has been converted into the copies.
    DLBT_FreeDownloaderPeerInfoList(list);
    return peers;
}
