/*
 * Runs one torrent make from the start through to the saved file. Also holds the two helpers the
 * maker page uses to read its piece size field and to propose a save path.
 */
#include "share/TorrentMake.h"

#include <charconv>

#include "bt/NewTorrent.h"
#include "bt/TrackerTiers.h"
#include "util/Lines.h"

namespace {

bool IsCancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

}  // namespace

TorrentMakeResult RunTorrentMake(const TorrentMakeRequest& request, const std::atomic<bool>* cancel,
                                 const std::function<void(int, int)>& progress) {
    std::optional<CNewTorrent> torrent = CNewTorrent::Make(
        request.source, request.pieceSize, {request.publisher, "", request.comment, request.privateTorrent},
        [cancel, &progress](int done, int total) {
            // Returning false from the hashing callback stops the make, and the flag is read
            // before each progress report.
            if (IsCancelled(cancel)) return false;
            if (progress) progress(done, total);
            return true;
        });
    // If the flag was raised, a null torrent counts as Cancelled rather than as a failure.
    if (!torrent) return IsCancelled(cancel) ? TorrentMakeResult::Cancelled : TorrentMakeResult::CreateFailed;
    // Not seen with a live handle; a torrent without its trackers is no success.
    if (AddTrackerTiers(*torrent, request.siteTracker, request.trackerText) != 0)
        return TorrentMakeResult::CreateFailed;
    if (IsCancelled(cancel)) return TorrentMakeResult::Cancelled;
    if (!torrent->Save(request.savePath)) return TorrentMakeResult::SaveFailed;
    return TorrentMakeResult::Made;
}

bool ParsePieceSizeK(const std::string& text, int& pieceSizeBytes) {
    const std::string t = TrimSpace(text);
    int k = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), k);
    // from_chars accepts no leading space, hence the trim. The end test rejects trailing text such
    // as 256K.
    if (t.empty() || error != std::errc() || end != t.data() + t.size()) return false;
    // k & (k - 1) is zero only for a power of two. So 256 passes and gives 262144 bytes, while 384
    // fails because 384 & 383 is 256.
    if (k < 16 || k > 16384 || (k & (k - 1)) != 0) return false;
    pieceSizeBytes = k * 1024;
    return true;
}

std::string ProposeTorrentPath(const std::string& source) {
    std::size_t characters = 0;
    for (unsigned char c : source)
        if ((c & 0xC0) != 0x80) ++characters;
    return source + (characters <= 3 ? "Torrent.torrent" : ".torrent");
}
