/*
 * For each piece the resume data lacks, hashes the bytes already on disk and marks the piece had
 * when the SHA-1 matches the torrent's. OpenFiles caches one reader per file index for the whole
 * pass, so a file touched by many pieces opens once. Each piece is checked in two passes over its
 * slices. The first confirms that every file opens and that some slice may hold data. The second
 * reads the slices into a zeroed buffer.
 */
#include "bt/CompanionTopUp.h"

#include <map>
#include <memory>
#include <vector>

#include <libtorrent/hasher.hpp>

#include "platform/FileReader.h"

namespace bt {
namespace {

// Each file of the torrent opened once (a file that does not open stays unopened).
class OpenFiles {
public:
    qv::platform::CFileReader* Get(int index, const std::string& path) {
        auto it = m_files.find(index);
        if (it != m_files.end()) return it->second.get();
        auto file = std::make_unique<qv::platform::CFileReader>();
        // A true result from Open drops the reader, so the map stores null. Later calls for that
        // index then return null without trying again.
        if (file->Open(path)) file.reset();
        return (m_files[index] = std::move(file)).get();
    }

private:
    std::map<int, std::unique_ptr<qv::platform::CFileReader>> m_files;
};

}  // namespace

std::int64_t TopUpFromDisk(const lt::torrent_info& ti, const std::string& savePath,
                           lt::add_torrent_params& atp, const std::function<bool()>& cancelled) {
    const lt::file_storage& fs = ti.files();
    const int pieces = ti.num_pieces();
    // The bitfield is only ever grown, so a longer one keeps its extra bits.
    if (atp.have_pieces.size() < pieces) atp.have_pieces.resize(pieces, false);
    OpenFiles files;
    std::vector<char> buffer;
    std::int64_t read = 0;
    for (lt::piece_index_t p{0}; static_cast<int>(p) < pieces; ++p) {
        if (atp.have_pieces[p]) continue;
        // Cancellation is polled only before a piece that still needs work.
        if (cancelled()) break;
        const int size = ti.piece_size(p);
        const auto slices = fs.map_block(p, 0, size);
        bool present = true, written = false;
        for (const auto& s : slices) {
            if (fs.pad_file_at(s.file_index)) continue;
            qv::platform::CFileReader* file =
                files.Get(static_cast<int>(s.file_index), fs.file_path(s.file_index, savePath));
            if (!file) {
                present = false;
                break;
            }
            // A piece that was never written (a hole) is not worth reading.
            written = written || file->MayHoldData(static_cast<std::uint64_t>(s.offset),
                                                   static_cast<std::uint64_t>(s.size));
        }
        if (!present || !written) continue;
        // Zero-filled, so the pad-file slices, which are skipped, hash as zeros.
        buffer.assign(static_cast<std::size_t>(size), '\0');
        char* out = buffer.data();
        for (const auto& s : slices) {
            if (!fs.pad_file_at(s.file_index)) {
                // The first pass opened every non-pad file of this piece, so the cached reader is
                // found and the empty path is never used.
                qv::platform::CFileReader* file = files.Get(static_cast<int>(s.file_index), "");
                if (!file || file->ReadAt(static_cast<std::uint64_t>(s.offset), out,
                                          static_cast<std::size_t>(s.size))) {
                    present = false;
                    break;
                }
                read += s.size;
            }
            out += s.size;
        }
        if (!present) continue;
        if (lt::hasher(buffer.data(), size).final() == ti.hash_for_piece(p)) {
            atp.have_pieces.set_bit(p);
            // The piece is now complete, so its record of partial blocks is stale.
            atp.unfinished_pieces.erase(p);
        }
    }
    // Pad bytes are not counted in the total.
    return read;
}

}  // namespace bt
