// Getters: every one reads the snapshot the alert thread keeps; none waits on libtorrent.

#include <cstring>

#include "bt/DLBT.h"
#include "bt/Kernel.h"
#include "util/TextCodec.h"

using namespace bt;

namespace {

// The window that DLBT_Downloader_GetFileProgress and DLBT_GetDownloaderPeerInfoList stamp into
// filesWantedUntil and peersWantedUntil. A caller polling more often than every 3 s keeps the
// deadline in the future.
constexpr auto kWantedFor = std::chrono::seconds(3);

bool IsComplete(const lt::torrent_status& st) {
    return st.state == lt::torrent_status::finished || st.state == lt::torrent_status::seeding;
}

}  // namespace

// The checks run in a fixed order: a pending replacement first, then any stored error, then pause,
// and only then libtorrent's state. A paused torrent that has finished reports FINISHED rather
// than PAUSED, and any state not listed in the switch reports QUEUED.
int DLBT_Downloader_GetState(DLBT_HANDLE h) {
    return WithDownloader(h, DLBT_STATE_UNKNOWN, [](Downloader& d) {
        if (d.replacedPending) return DLBT_STATE_CHECKING;
        if (!d.addError.empty() || !d.folderError.empty() || !d.storageError.empty() || d.status.errc)
            return DLBT_STATE_ERROR;
        const auto& st = d.status;
        if (d.paused) return IsComplete(st) ? DLBT_STATE_FINISHED : DLBT_STATE_PAUSED;
        switch (st.state) {
            case lt::torrent_status::checking_files:
            case lt::torrent_status::checking_resume_data:
                return DLBT_STATE_CHECKING;
            case lt::torrent_status::downloading_metadata:
                return DLBT_STATE_METADATA;
            case lt::torrent_status::downloading:
                return DLBT_STATE_DOWNLOADING;
            case lt::torrent_status::finished:
                return DLBT_STATE_FINISHED;
            case lt::torrent_status::seeding:
                return DLBT_STATE_SEEDING;
            default:
                return DLBT_STATE_QUEUED;
        }
    });
}

// Uses the same precedence as the error check in GetState: the add error, then the folder error,
// then the storage error, then libtorrent's error code. Returns -1 both when there is no error and
// when CopyOut does not succeed.
int DLBT_Downloader_GetErrorText(DLBT_HANDLE h, wchar_t* buffer, int bufferChars) {
    return WithDownloader(h, -1, [&](Downloader& d) {
        std::string text = !d.addError.empty()       ? d.addError
                           : !d.folderError.empty()  ? d.folderError
                           : !d.storageError.empty() ? d.storageError
                           : d.status.errc           ? d.status.errc.message()
                                                     : std::string();
        if (text.empty()) return -1;
        return CopyOut(text, buffer, bufferChars) ? 0 : -1;
    });
}

// progress_ppm is in parts per million, so 456789 / 10000 gives 45 percent. The finished and
// seeding states report 100 whatever progress_ppm holds.
int DLBT_Downloader_GetProgress(DLBT_HANDLE h) {
    return WithDownloader(h, -1, [](Downloader& d) {
        if (IsComplete(d.status)) return 100;
        return std::clamp(d.status.progress_ppm / 10000, 0, 100);
    });
}

std::int64_t DLBT_Downloader_GetTotalFileSize(DLBT_HANDLE h) {
    return WithDownloader(h, std::int64_t{-1},
                          [](Downloader& d) { return std::int64_t{d.info->total_size()}; });
}

std::int64_t DLBT_Downloader_GetDownloadedBytes(DLBT_HANDLE h) {
    return WithDownloader(h, std::int64_t{-1},
                          [](Downloader& d) { return std::int64_t{d.status.total_wanted_done}; });
}

std::int64_t DLBT_Downloader_GetUploadedBytes(DLBT_HANDLE h) {
    return WithDownloader(h, std::int64_t{-1},
                          [](Downloader& d) { return std::int64_t{d.status.all_time_upload}; });
}

// The same peer check in DLBT_Downloader_GetUploadSpeed reports 0 for upload once no peer is
// connected.
int DLBT_Downloader_GetDownloadSpeed(DLBT_HANDLE h) {
    // With no peer left nothing arrives; libtorrent's average would fade out over a minute,
    // showing a speed (and a remaining time) for a download that has stalled.
    return WithDownloader(
        h, -1, [](Downloader& d) { return d.status.num_peers > 0 ? d.status.download_payload_rate : 0; });
}

int DLBT_Downloader_GetUploadSpeed(DLBT_HANDLE h) {
    return WithDownloader(
        h, -1, [](Downloader& d) { return d.status.num_peers > 0 ? d.status.upload_payload_rate : 0; });
}

// Upload divided by all-time download. With nothing downloaded, for example when seeding one's own
// data, it divides by the torrent's size instead: 300 bytes up on a 1000-byte torrent gives 0.3,
// and a size of 0 gives 0.0.
double DLBT_Downloader_GetShareRate(DLBT_HANDLE h) {
    return WithDownloader(h, -1.0, [](Downloader& d) {
        const double up = static_cast<double>(d.status.all_time_upload);
        const double down = static_cast<double>(d.status.all_time_download);
        if (down > 0) return up / down;
        const double size = static_cast<double>(d.info->total_size());
        return size > 0 ? up / size : 0.0;
    });
}

// Each output pointer is optional and a null one is skipped. Negative swarm counts from
// libtorrent, which mean the count is unknown, are all reported as -1.
int DLBT_Downloader_GetPeerNums(DLBT_HANDLE h, int* connectedPeers, int* swarmComplete, int* connectedSeeds,
                                int* swarmIncomplete, int* onlineSeeds, int* onlinePeers) {
    return WithDownloader(h, -1, [&](Downloader& d) {
        const auto& st = d.status;
        if (connectedPeers) *connectedPeers = st.num_peers;
        if (swarmComplete) *swarmComplete = st.num_complete < 0 ? -1 : st.num_complete;
        if (connectedSeeds) *connectedSeeds = st.num_seeds;
        if (swarmIncomplete) *swarmIncomplete = st.num_incomplete < 0 ? -1 : st.num_incomplete;
        if (onlineSeeds) *onlineSeeds = st.list_seeds;
        if (onlinePeers) *onlinePeers = st.list_peers;
        return 0;
    });
}

// Each of the v1 hash's 20 bytes becomes two lowercase hex digits, high nibble first, giving 40
// characters. For example, the byte 0xA7 becomes "a7".
int DLBT_Downloader_GetInfoHash(DLBT_HANDLE h, wchar_t* buffer, int bufferChars) {
    return WithDownloader(h, -1, [&](Downloader& d) {
        static const char* digits = "0123456789abcdef";
        std::string hex;
        for (unsigned char c : d.info->info_hashes().v1) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return CopyOut(hex, buffer, bufferChars) ? 0 : -1;
    });
}

int DLBT_Downloader_GetPieceCount(DLBT_HANDLE h) {
    return WithDownloader(h, -1, [](Downloader& d) { return d.info->num_pieces(); });
}

int DLBT_Downloader_GetPieceSize(DLBT_HANDLE h) {
    return WithDownloader(h, -1, [](Downloader& d) { return d.info->piece_length(); });
}

int DLBT_Downloader_GetTorrentName(DLBT_HANDLE h, wchar_t* buffer, int bufferChars) {
    return WithDownloader(
        h, -1, [&](Downloader& d) { return CopyOut(d.info->name(), buffer, bufferChars) ? 0 : -1; });
}

int DLBT_Downloader_GetFileCount(DLBT_HANDLE h) {
    return WithDownloader(h, -1, [](Downloader& d) { return d.info->num_files(); });
}

std::int64_t DLBT_Downloader_GetFileSize(DLBT_HANDLE h, int index) {
    return WithDownloader(h, std::int64_t{-1}, [&](Downloader& d) -> std::int64_t {
        if (index < 0 || index >= d.info->num_files()) return -1;
        return d.info->files().file_size(lt::file_index_t{index});
    });
}

// The wanted deadline is renewed before the completion check, so polling a finished torrent still
// keeps it fresh. fileBytesDone may be shorter than the file list until it has been filled, and
// such files report 0.0. A zero-size file reports 1.0, and 250 of 1000 bytes reports 0.25.
double DLBT_Downloader_GetFileProgress(DLBT_HANDLE h, int index) {
    return WithDownloader(h, -1.0, [&](Downloader& d) {
        if (index < 0 || index >= d.info->num_files()) return -1.0;
        d.filesWantedUntil = Clock::now() + kWantedFor;
        if (IsComplete(d.status)) return 1.0;
        const std::int64_t size = d.info->files().file_size(lt::file_index_t{index});
        if (static_cast<std::size_t>(index) >= d.fileBytesDone.size()) return 0.0;  // not measured yet
        return size > 0 ? static_cast<double>(d.fileBytesDone[static_cast<std::size_t>(index)]) / size : 1.0;
    });
}

// With flag 1 the path comes from the current file names, which may be renamed, joined to
// savePath. Any other flag returns the torrent's original relative path. For example,
// "album/01.mp3" becomes savePath + "/album/01.mp3" with flag 1.
int DLBT_Downloader_GetFilePathName(DLBT_HANDLE h, int index, wchar_t* buffer, int bufferChars, int flag) {
    return WithDownloader(h, -1, [&](Downloader& d) {
        if (index < 0 || index >= d.info->num_files()) return -1;
        // The torrent's own names; on disk the content may lie under another top name.
        const lt::file_index_t file{index};
        const std::string relative =
            flag == 1 ? d.info->files().file_path(file) : d.info->orig_files().file_path(file);
        // The parser has already removed "..", roots and separators inside names; the
        // check keeps that promise visible here.
        if (relative.empty() || relative.front() == '/' || relative == ".." ||
            relative.rfind("../", 0) == 0 || relative.find("/../") != std::string::npos)
            return -1;
        const std::string path = flag == 1 ? d.savePath + "/" + relative : relative;
        return CopyOut(path, buffer, bufferChars) ? 0 : -1;
    });
}

int DLBT_GetDownloaderPeerInfoList(DLBT_HANDLE h, DLBT_PEER_INFO** list) {
    // Cleared first, so the caller sees null when the handle is unknown or there are no peers.
    if (list) *list = nullptr;
    return WithDownloader(h, -1, [&](Downloader& d) {
        d.peersWantedUntil = Clock::now() + kWantedFor;
        if (!list || d.peers.empty()) return 0;
        // The value-initialized array belongs to the caller, who must hand it to
        // DLBT_FreeDownloaderPeerInfoList, which releases it with delete[].
        auto* out = new DLBT_PEER_INFO[d.peers.size()]();
        for (std::size_t i = 0; i < d.peers.size(); ++i) {
            const auto& p = d.peers[i];
            out[i].downloadSpeed = p.downloadSpeed;
            out[i].uploadSpeed = p.uploadSpeed;
            out[i].downloadedBytes = p.downloaded;
            out[i].uploadedBytes = p.uploaded;
            CopyOut(p.ip, out[i].ip, 64);
            // The client name is cut to 120 bytes of UTF-8 before CopyOut into the 128-wide field.
            CopyOut(TruncateUtf8(p.client, 120), out[i].client, 128);
        }
        *list = out;
        return static_cast<int>(d.peers.size());
    });
}

// Deleting a null list with delete[] does nothing, so a list left null by an empty peer list can
// be passed here too.
void DLBT_FreeDownloaderPeerInfoList(DLBT_PEER_INFO* list) { delete[] list; }

int DLBT_Downloader_GetCheckCount(DLBT_HANDLE h) {
    return WithDownloader(h, -1, [](Downloader& d) { return d.checkCount; });
}
