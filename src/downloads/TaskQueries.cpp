/*
 * Copies a downloader's figures, its file list and the kernel's totals out of the DLBT library
 * into plain structs, one library call per value. Only the kernel query can fail as a whole, and
 * there a nonzero status yields no value rather than zeroed figures.
 */
#include "downloads/TaskQueries.h"

#include "bt/Downloader.h"

DownloadFigures ReadDownloadFigures(DLBT_HANDLE h) {
    DownloadFigures f;
    f.infoHash = DownloaderInfoHash(h);
    f.pieceCount = DLBT_Downloader_GetPieceCount(h);
    f.pieceSize = DLBT_Downloader_GetPieceSize(h);
    f.uploadSpeed = DLBT_Downloader_GetUploadSpeed(h);
    f.uploadedBytes = DLBT_Downloader_GetUploadedBytes(h);
    f.shareRate = DLBT_Downloader_GetShareRate(h);
    DLBT_Downloader_GetPeerNums(h, &f.connectedPeers, &f.swarmComplete, &f.connectedSeeds, &f.swarmIncomplete,
                                &f.onlineSeeds, &f.onlinePeers);
    return f;
}

std::vector<DownloadFile> ReadDownloadFiles(DLBT_HANDLE h) {
    std::vector<DownloadFile> files;
    // A count of zero or less gives an empty list.
    const int n = DLBT_Downloader_GetFileCount(h);
    for (int i = 0; i < n; ++i)
        files.push_back({DownloaderFilePath(h, i, false), DLBT_Downloader_GetFileSize(h, i),
                         DLBT_Downloader_GetFileProgress(h, i)});
    return files;
}

std::optional<KernelFigures> ReadKernelFigures() {
    DLBT_KERNEL_INFO kernel{};
    if (DLBT_GetKernelInfo(&kernel) != 0) return std::nullopt;
    KernelFigures k;
    // The kernel's flag counts as set for any nonzero value.
    k.dhtStarted = kernel.dhtStarted != 0;
    k.dhtConnectedNodes = kernel.dhtConnectedNodes;
    k.dhtCachedNodes = kernel.dhtCachedNodes;
    k.port = static_cast<int>(kernel.port);
    k.totalDownloadBytes = kernel.totalDownloadBytes;
    k.totalUploadBytes = kernel.totalUploadBytes;
    k.downloadSpeed = kernel.downloadSpeed;
    k.uploadSpeed = kernel.uploadSpeed;
    return k;
}
