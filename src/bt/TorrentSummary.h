#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a .torrent file says, for tools that show it (no kernel needed).
struct TorrentSummary {
    std::string name;
    std::string infoHash;  // 40 lower-case hex digits (v1)
    int pieceCount = 0;
    int pieceSize = 0;
    std::int64_t totalSize = 0;
    struct File {
        std::string path;  // inside the torrent, "/" separated
        std::int64_t size = 0;
    };
    std::vector<File> files;
    std::vector<std::vector<std::string>> trackerTiers;  // tier 0 first
    std::string comment;
    std::string createdBy;
    std::string publisher;
    std::int64_t creationDate = 0;  // seconds since 1970, 0 when absent
    bool isPrivate = false;
};

// False with `error` set for a missing, unreadable, empty, oversized or invalid file.
bool ReadTorrentSummary(const std::string& path, TorrentSummary& out, std::string& error);
