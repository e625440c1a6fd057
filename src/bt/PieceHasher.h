#pragma once

#include <atomic>
#include <functional>
#include <string>

#include <libtorrent/create_torrent.hpp>

namespace bt {

// Fills the v1 piece hashes of `ct`, whose files lie under `parentFolder`, reading and
// hashing on every core. `progress(done, total)` is called on the calling thread now
// and then and once at the end; it returns false to cancel. Also stops when
// `generation` no longer equals `startGeneration` (the kernel is shutting down).
// False when cancelled or when a file cannot be read whole.
bool HashPieces(lt::create_torrent& ct, const std::string& parentFolder,
                const std::function<bool(int done, int total)>& progress,
                const std::atomic<unsigned>& generation, unsigned startGeneration, std::string& error);

}  // namespace bt
