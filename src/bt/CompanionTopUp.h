#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/torrent_info.hpp>

namespace bt {

// A companion is saved now and then, so after a crash (the program killed, the power cut)
// the pieces finished since its last save are on disk but not in it. Rather than fetch
// them again, or have the whole content hashed, the pieces `atp` lacks whose bytes are
// on disk (holes are skipped) are hashed here, and those that match are counted as had.
// Stops early when `cancelled` says so. Returns the bytes read.
std::int64_t TopUpFromDisk(const lt::torrent_info& ti, const std::string& savePath,
                           lt::add_torrent_params& atp, const std::function<bool()>& cancelled);

}  // namespace bt
