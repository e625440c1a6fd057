#pragma once

// The kernel's disk back end: libtorrent's POSIX one (flat resident memory) with the two
// costs of its common path taken out. It opens the file for every 16 KiB block it reads
// or writes; here the files stay open. And it reads each finished piece back to hash it;
// here a piece whose blocks were written in order is hashed as they arrive. Everything
// else (part files, moves, checks, errors) is left to the POSIX back end, so files on
// disk and companions are exactly what it would leave.

#include <memory>
#include <mutex>
#include <vector>

#include <libtorrent/disk_interface.hpp>
#include <libtorrent/io_context.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/sha1_hash.hpp>

namespace libtorrent {
struct settings_interface;
struct counters;
}  // namespace libtorrent

namespace bt {

// Torrents a file of which was deleted or replaced from outside while being downloaded
// into: the pieces counted before may be gone with the old file, so the kernel has the
// torrent's files checked again. Filled on libtorrent's network thread, emptied on the
// kernel's.
class ReplacedFiles {
public:
    void Add(const lt::sha1_hash& infoHash);
    std::vector<lt::sha1_hash> Take();

private:
    std::mutex m_mutex;
    std::vector<lt::sha1_hash> m_hashes;
};

lt::disk_io_constructor_type DirectDiskIoConstructor(std::shared_ptr<ReplacedFiles> replaced);

}  // namespace bt
