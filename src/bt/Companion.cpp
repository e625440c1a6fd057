/*
 * Reads a downloader's companion resume file defensively and decides which open downloaders may
 * keep theirs. LoadCompanion checks the file's size and info hash, and ResumeOnly then copies only
 * piece state and lifetime counters into the caller's parameters. PathKey gives paths one
 * comparable form. CompanionLikeContent lists a torrent's content files ending in ".dlbt" as such
 * keys, and SettleCompanions matches those lists against each downloader's companionKey, setting
 * companionOff on the side that loses.
 */
#include "bt/Companion.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include <libtorrent/read_resume_data.hpp>

#include "bt/Kernel.h"
#include "util/FileSystem.h"
#include "util/Utf8Path.h"

namespace bt {
namespace {

constexpr std::size_t kMaxCompanionBytes = 64u * 1024 * 1024;
constexpr std::string_view kCompanionSuffix = ".dlbt";

bool Holds(const std::vector<std::string>& keys, const std::string& key) {
    // An empty key matches nothing, so a downloader without a companion path never turns another's
    // off.
    return !key.empty() && std::find(keys.begin(), keys.end(), key) != keys.end();
}

// What of `loaded` is ours to resume. Everything else in it steers the torrent (where its
// files go, whom it talks to) and may have been written by anybody who could put a file
// in the folder, another torrent's content included.
lt::add_torrent_params ResumeOnly(const lt::add_torrent_params& loaded, const lt::torrent_info& ti) {
    lt::add_torrent_params kept;
    const int pieces = ti.num_pieces();
    kept.have_pieces = loaded.have_pieces;
    // Trimmed or padded with false to exactly the torrent's piece count, whatever length the file
    // claimed.
    kept.have_pieces.resize(pieces, false);
    for (const auto& [piece, blocks] : loaded.unfinished_pieces) {
        if (piece < lt::piece_index_t{0} || static_cast<int>(piece) >= pieces) continue;
        // Blocks per piece, rounded up: a 40 KiB piece with 16 KiB blocks gives (40960 + 16383) /
        // 16384 = 3. An entry whose bitfield is shorter than that is dropped.
        const int blocksInPiece =
            (ti.piece_size(piece) + lt::default_block_size - 1) / lt::default_block_size;
        if (blocks.size() < blocksInPiece) continue;
        kept.unfinished_pieces.emplace(piece, blocks);
    }
    // The figures the lists show (uploaded over the torrent's life, the share rate).
    kept.total_uploaded = std::max<std::int64_t>(0, loaded.total_uploaded);
    // Negative counts from the file are clamped to 0.
    kept.total_downloaded = std::max<std::int64_t>(0, loaded.total_downloaded);
    kept.active_time = std::max(0, loaded.active_time);
    kept.finished_time = std::max(0, loaded.finished_time);
    kept.seeding_time = std::max(0, loaded.seeding_time);
    kept.added_time = std::max<std::time_t>(0, loaded.added_time);
    kept.completed_time = std::max<std::time_t>(0, loaded.completed_time);
    return kept;
}

}  // namespace

bool LoadCompanion(const std::string& path, const lt::torrent_info& ti, lt::add_torrent_params& atp) {
    std::error_code sizeError;
    if (!std::filesystem::is_regular_file(Utf8Path(path), sizeError)) return false;
    const std::uintmax_t size = std::filesystem::file_size(Utf8Path(path), sizeError);
    // If the size cannot be read, or the file is empty or larger than 64 MiB, it is refused before
    // anything is read.
    if (sizeError || size == 0 || size > kMaxCompanionBytes) return false;
    std::string data;
    if (!ReadWholeFile(path, data)) return false;
    lt::error_code ec;
    const lt::add_torrent_params loaded =
        lt::read_resume_data(lt::span<char const>(data.data(), static_cast<long>(data.size())), ec);
    // A parse error, or a v1 info hash other than this torrent's, means the file belongs
    // elsewhere; atp is then left untouched.
    if (ec || loaded.info_hashes.v1 != ti.info_hashes().v1) return false;
    atp = ResumeOnly(loaded, ti);
    return true;
}

std::string PathKey(const std::string& path) {
    std::error_code ec;
    std::filesystem::path key = std::filesystem::weakly_canonical(Utf8Path(path), ec);
    // weakly_canonical resolves the part of the path that exists. If it fails, lexical
    // normalisation still folds "." and ".." so that equal paths compare equal.
    if (ec) key = Utf8Path(path).lexically_normal();
    return PathUtf8(key);
}

std::vector<std::string> CompanionLikeContent(const lt::torrent_info& ti, const std::string& savePath) {
    std::vector<std::string> keys;
    const lt::file_storage& fs = ti.files();
    for (const lt::file_index_t f : fs.file_range()) {
        const lt::string_view name = fs.file_name(f);
        if (fs.pad_file_at(f) || !std::string_view(name.data(), name.size()).ends_with(kCompanionSuffix))
            continue;
        keys.push_back(PathKey(fs.file_path(f, savePath)));
    }
    return keys;
}

bool SettleCompanions(Kernel& k, Downloader& d) {
    // Checked against d's own list first: if a content file of d sits where its companion would
    // go, d does not use a companion.
    if (Holds(d.companionLike, d.companionKey)) d.companionOff = true;
    for (auto& [id, other] : k.downloaders) {
        if (other.get() == &d) continue;
        if (Holds(other->companionLike, d.companionKey)) d.companionOff = true;
        if (Holds(d.companionLike, other->companionKey)) other->companionOff = true;
    }
    return !d.companionOff;
}

}  // namespace bt
