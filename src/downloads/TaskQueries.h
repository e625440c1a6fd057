#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bt/DLBT.h"

// What the information pane shows of a downloader, as the kernel reports it.
struct DownloadFigures {
    std::optional<std::string> infoHash;  // hex; none when the kernel cannot give it
    int pieceCount = 0;
    std::int64_t pieceSize = 0;
    std::int64_t uploadSpeed = 0;
    std::int64_t uploadedBytes = 0;
    double shareRate = 0;
    // DLBT_Downloader_GetPeerNums' six counts; -1 where the swarm's are unknown.
    int connectedPeers = 0, swarmComplete = -1, connectedSeeds = 0, swarmIncomplete = -1, onlineSeeds = 0,
        onlinePeers = 0;
};

// One file of a downloader: its path inside the torrent (none when the kernel cannot give
// it), its size and the share of it present (0 to 1).
struct DownloadFile {
    std::optional<std::string> path;
    std::int64_t size = 0;
    double progress = 0;
};

// The kernel as a whole.
struct KernelFigures {
    bool dhtStarted = false;
    int dhtConnectedNodes = 0;
    int dhtCachedNodes = 0;
    int port = 0;
    std::int64_t totalDownloadBytes = 0;
    std::int64_t totalUploadBytes = 0;
    std::int64_t downloadSpeed = 0;
    std::int64_t uploadSpeed = 0;
};

DownloadFigures ReadDownloadFigures(DLBT_HANDLE h);
std::vector<DownloadFile> ReadDownloadFiles(DLBT_HANDLE h);
std::optional<KernelFigures> ReadKernelFigures();
