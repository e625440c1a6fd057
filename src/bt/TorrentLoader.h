#pragma once

#include <memory>
#include <string>

#include <libtorrent/torrent_info.hpp>

namespace bt {

// Larger .torrent files are refused before they are parsed.
constexpr std::size_t kMaxTorrentFileBytes = 10u * 1024 * 1024;

// Reads and parses a .torrent file. Null with `error` set for a missing, unreadable,
// empty, oversized or invalid file. File names are already confined to the torrent's
// own folder by the parser (no "..", no absolute paths).
std::shared_ptr<lt::torrent_info> LoadTorrentFile(const std::string& path, std::string& error);

}  // namespace bt
