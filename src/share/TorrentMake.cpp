#include "share/TorrentMake.h"

#include <charconv>

#include "bt/DLBT.h"
#include "bt/TrackerTiers.h"
#include "util/Lines.h"
#include "util/TextCodec.h"

namespace {

struct HashContext {
    const std::atomic<bool>* cancel;
    const std::function<void(int, int)>* progress;
};

int OnHashProgress(void* context, int done, int total) {
    auto* c = static_cast<HashContext*>(context);
    if (c->cancel && c->cancel->load()) return 0;
    if (*c->progress) (*c->progress)(done, total);
    return 1;
}

bool IsCancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

}  // namespace

TorrentMakeResult RunTorrentMake(const TorrentMakeRequest& request, const std::atomic<bool>* cancel,
                                 const std::function<void(int, int)>& progress) {
    HashContext context{cancel, &progress};
    DLBT_HANDLE torrent = DLBT_CreateTorrent(
        request.pieceSize, Utf8ToWide(request.source).c_str(), Utf8ToWide(request.publisher).c_str(), L"",
        Utf8ToWide(request.comment).c_str(), request.privateTorrent ? 1 : 0, OnHashProgress, &context);
    if (!torrent) return IsCancelled(cancel) ? TorrentMakeResult::Cancelled : TorrentMakeResult::CreateFailed;
    TorrentMakeResult result = TorrentMakeResult::Made;
    if (AddTrackerTiers(torrent, request.siteTracker, request.trackerText) != 0) {
        // Not seen with a live handle; a torrent without its trackers is no success.
        result = TorrentMakeResult::CreateFailed;
    } else if (IsCancelled(cancel)) {
        result = TorrentMakeResult::Cancelled;
    } else if (DLBT_SaveTorrentFile(torrent, Utf8ToWide(request.savePath).c_str(), 0) != 0) {
        result = TorrentMakeResult::SaveFailed;
    }
    DLBT_ReleaseTorrent(torrent);
    return result;
}

bool ParsePieceSizeK(const std::string& text, int& pieceSizeBytes) {
    const std::string t = TrimSpace(text);
    int k = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), k);
    if (t.empty() || error != std::errc() || end != t.data() + t.size()) return false;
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
