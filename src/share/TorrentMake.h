#pragma once

#include <atomic>
#include <functional>
#include <string>

// One torrent make, as the maker page and `quorvia-cli make-torrent` run it: create the
// torrent, add the trackers (the site tracker alone in tier 0, then the user's lines),
// write the file atomically, release the handle.
struct TorrentMakeRequest {
    std::string source;  // a file or folder
    std::string savePath;
    std::string publisher;
    std::string comment;
    std::string siteTracker;
    std::string trackerText;  // the user's lines, tiers as in SplitTrackerTiers
    int pieceSize = kDefaultPieceSize;
    bool privateTorrent = false;  // only trackers: no DHT and no peer exchange

    static constexpr int kDefaultPieceSize = 262144;
};

enum class TorrentMakeResult {
    Made,
    CreateFailed,  // the source is missing, empty or unreadable; nothing written
    SaveFailed,    // the file could not be written; a file already there is kept
    Cancelled,     // nothing written
};

// Runs the make on the calling thread. `cancel` (may be null) is read between pieces
// and once more before the file is written. `progress(done, total)` (may be empty) is
// called now and then while the pieces are hashed, on the calling thread.
TorrentMakeResult RunTorrentMake(const TorrentMakeRequest& request, const std::atomic<bool>* cancel,
                                 const std::function<void(int done, int total)>& progress);

// The piece size field: a whole number of K, a power of two from 16 to 16384 (white space
// around it allowed). False for anything else.
bool ParsePieceSizeK(const std::string& text, int& pieceSizeBytes);

// Where the torrent of a chosen source is proposed: the source followed by ".torrent",
// with "Torrent" in between for a path of three characters or fewer (a root folder).
std::string ProposeTorrentPath(const std::string& source);
