#pragma once

// The kernel's disk back end: libtorrent's POSIX one (flat resident memory) with the two
// costs of its common path taken out. It opens the file for every 16 KiB block it reads
// or writes; here the files stay open. And it reads each finished piece back to hash it;
// here a piece whose blocks were written in order is hashed as they arrive. Everything
// else (part files, moves, checks, errors) is left to the POSIX back end, so files on
// disk and companions are exactly what it would leave.

#include <memory>

#include <libtorrent/disk_interface.hpp>
#include <libtorrent/io_context.hpp>

namespace libtorrent {
struct settings_interface;
struct counters;
}  // namespace libtorrent

namespace bt {

std::unique_ptr<libtorrent::disk_interface> DirectDiskIoConstructor(
    libtorrent::io_context& ios, const libtorrent::settings_interface& settings,
    libtorrent::counters& counters);

}  // namespace bt
