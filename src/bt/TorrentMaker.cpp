// Making .torrent files: create, add trackers, save, release.

#include <filesystem>

#include <algorithm>
#include <map>
#include <mutex>

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/file_storage.hpp>

#include "bt/DLBT.h"
#include "bt/Kernel.h"
#include "bt/PieceHasher.h"
#include "util/FileSystem.h"
#include "util/Utf8Path.h"
#include "util/Version.h"

namespace bt {
namespace {

// Holds one .torrent being made, from DLBT_CreateTorrent until DLBT_ReleaseTorrent, stored in
// Made() under its handle id.
struct MadeTorrent {
    lt::file_storage files;  // create_torrent keeps a reference to it
    std::unique_ptr<lt::create_torrent> ct;
    std::string publisher;
    std::string publisherUrl;
    // Kept here rather than in create_torrent, which reorders the servers of one tier.
    std::vector<std::pair<int, std::string>> trackers;
};

std::mutex& MadeMutex() {
    static std::mutex m;
    return m;
}

// Stored as shared_ptr, so an entry returned by FindMade stays alive even if DLBT_ReleaseTorrent
// erases it meanwhile.
std::map<std::uintptr_t, std::shared_ptr<MadeTorrent>>& Made() {
    static std::map<std::uintptr_t, std::shared_ptr<MadeTorrent>> made;
    return made;
}

std::shared_ptr<MadeTorrent> FindMade(DLBT_HANDLE h) {
    std::lock_guard lock(MadeMutex());
    auto it = Made().find(FromHandle(h));
    return it == Made().end() ? nullptr : it->second;
}

// Strips trailing slashes but keeps a lone "/": "a/b//" becomes "a/b".
std::string CleanSource(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace
}  // namespace bt

using namespace bt;

DLBT_HANDLE DLBT_CreateTorrent(int pieceSize, const wchar_t* source, const wchar_t* publisher,
                               const wchar_t* publisherUrl, const wchar_t* comment, int privateTorrent,
                               DLBT_HASH_PROGRESS progress, void* context) {
    // The piece size must be a power of two of at least 16 KiB. 16384 passes, but 24576 fails
    // because 24576 & 24575 is not 0.
    if (pieceSize < 16 * 1024 || (pieceSize & (pieceSize - 1)) != 0) return nullptr;
    // Read before hashing, so a DLBT_Shutdown that bumps the generation during a long hash makes
    // HashPieces stop.
    const unsigned generation = MakeGeneration().load();
    const std::string path = CleanSource(Narrow(source));
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(Utf8Path(path), ec)) return nullptr;
    try {
        auto made = std::make_shared<MadeTorrent>();
        lt::add_files(made->files, path);
        if (made->files.num_files() == 0 || made->files.total_size() == 0) return nullptr;
        // A v1 torrent: every client and the site's tracker read it; hybrid and v2
        // torrents are not understood everywhere yet.
        made->ct = std::make_unique<lt::create_torrent>(made->files, pieceSize, lt::create_torrent::v1_only);
        made->ct->set_creator(GetProductNameAndVersion().c_str());
        const std::string remark = Narrow(comment);
        if (!remark.empty()) made->ct->set_comment(remark.c_str());
        made->ct->set_priv(privateTorrent != 0);
        made->publisher = Narrow(publisher);
        made->publisherUrl = Narrow(publisherUrl);

        std::function<bool(int, int)> report;
        // Captures progress and context by reference, which holds only because HashPieces runs to
        // the end before this function returns.
        if (progress) report = [&](int done, int total) { return progress(context, done, total) != 0; };
        std::string error;
        // add_files records the files under the source's own name, so hashing resolves them from
        // its parent folder, or from "." when the source has no directory part.
        if (!HashPieces(*made->ct, DirName(path).empty() ? "." : DirName(path), report, MakeGeneration(),
                        generation, error))
            return nullptr;
        // A handle is issued only after every piece has hashed; any earlier failure returns null
        // and leaves nothing registered.
        const std::uintptr_t id = NextHandleId();
        std::lock_guard lock(MadeMutex());
        Made()[id] = std::move(made);
        return ToHandle(id);
    } catch (const std::exception&) {
        return nullptr;
    }
}

int DLBT_AddTracker(DLBT_HANDLE torrent, const wchar_t* url, int tier) {
    const std::string announce = Narrow(url);
    auto made = FindMade(torrent);
    // Tiers below 0 are refused. Trackers within one tier keep the order in which they were added.
    if (!made || announce.empty() || tier < 0) return -1;
    std::lock_guard lock(MadeMutex());
    made->trackers.emplace_back(tier, announce);
    return 0;
}

int DLBT_SaveTorrentFile(DLBT_HANDLE torrent, const wchar_t* path, int reserved) {
    const std::string target = Narrow(path);
    auto made = FindMade(torrent);
    if (!made || target.empty() || reserved != 0) return -1;
    std::vector<char> data;
    try {
        std::lock_guard lock(MadeMutex());
        lt::entry e = made->ct->generate();
        auto trackers = made->trackers;
        // stable_sort groups trackers by tier but keeps the order of addition within each tier.
        // For example, (1,A), (0,B), (1,C) gives announce B and announce-list [[B],[A,C]].
        std::stable_sort(trackers.begin(), trackers.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        if (!trackers.empty()) {
            e["announce"] = trackers.front().second;
            lt::entry::list_type tiers;
            for (std::size_t i = 0; i < trackers.size(); ++i) {
                if (i == 0 || trackers[i].first != trackers[i - 1].first)
                    tiers.emplace_back(lt::entry::list_type{});
                tiers.back().list().emplace_back(trackers[i].second);
            }
            e["announce-list"] = std::move(tiers);
        }
        if (!made->publisher.empty()) e["publisher"] = made->publisher;
        if (!made->publisherUrl.empty()) e["publisher-url"] = made->publisherUrl;
        lt::bencode(std::back_inserter(data), e);
    } catch (const std::exception&) {
        return -1;
    }
    // The file is written only after bencoding succeeds; any exception while building the entry
    // returns -1 without touching the target.
    return qv::Failed(WriteFileAtomic(target, std::string(data.begin(), data.end()))) ? -1 : 0;
}

// Erasing an unknown handle does nothing.
void DLBT_ReleaseTorrent(DLBT_HANDLE torrent) {
    std::lock_guard lock(MadeMutex());
    Made().erase(FromHandle(torrent));
}
