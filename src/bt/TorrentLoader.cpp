/*
 * Opens a .torrent file and returns its parsed libtorrent info, or null with a short reason in
 * error. The checks run from cheapest to most costly: the path's existence and type, then its
 * size, then reading and parsing, and finally the content and the presence of a v1 info-hash.
 */
#include "bt/TorrentLoader.h"

#include <filesystem>

#include "util/FileSystem.h"
#include "util/Utf8Path.h"

namespace bt {

std::shared_ptr<lt::torrent_info> LoadTorrentFile(const std::string& path, std::string& error) {
    std::error_code ec;
    // An empty path gets a default file_status, which exists() reports as absent, so it falls into
    // the "file not found" branch.
    const auto status =
        path.empty() ? std::filesystem::file_status() : std::filesystem::status(Utf8Path(path), ec);
    if (path.empty() || ec || !std::filesystem::exists(status)) {
        error = "file not found";
        return nullptr;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "not a regular file";
        return nullptr;
    }
    // If the size cannot be read, ec is set and both size checks are skipped, leaving
    // ReadWholeFile to decide.
    const std::uintmax_t size = std::filesystem::file_size(Utf8Path(path), ec);
    if (!ec && size == 0) {
        error = "file is empty";
        return nullptr;
    }
    if (!ec && size > kMaxTorrentFileBytes) {
        error = "file is too large for a .torrent";
        return nullptr;
    }
    std::string data;
    if (!ReadWholeFile(path, data)) {
        error = "file cannot be read";
        return nullptr;
    }
    lt::load_torrent_limits limits;
    // The parser gets the same 10 MiB cap that the size check used.
    limits.max_buffer_size = static_cast<int>(kMaxTorrentFileBytes);
    std::shared_ptr<lt::torrent_info> ti;
    try {
        ti = std::make_shared<lt::torrent_info>(
            lt::span<char const>(data.data(), static_cast<long>(data.size())), limits, lt::from_span);
    } catch (const std::exception& e) {
        error = std::string("not a valid .torrent file (") + e.what() + ")";
        return nullptr;
    }
    // Refuses a torrent that parses but lists no files or has a total size of zero.
    if (!ti->is_valid() || ti->num_files() <= 0 || ti->total_size() <= 0) {
        error = "not a valid .torrent file (no content)";
        return nullptr;
    }
    if (!ti->info_hashes().has_v1()) {
        error = "not a v1 .torrent file";
        return nullptr;
    }
    return ti;
}

}  // namespace bt
