#include "bt/CompanionTopUp.h"

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <vector>

#include <libtorrent/hasher.hpp>

namespace bt {
namespace {

class OpenFiles {
public:
    OpenFiles() = default;
    OpenFiles(const OpenFiles&) = delete;
    OpenFiles& operator=(const OpenFiles&) = delete;
    ~OpenFiles() {
        for (auto& [index, fd] : m_fds)
            if (fd >= 0) ::close(fd);
    }
    int Get(int index, const std::string& path) {
        auto it = m_fds.find(index);
        if (it != m_fds.end()) return it->second;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        m_fds[index] = fd;
        return fd;
    }

private:
    std::map<int, int> m_fds;
};

// True when some byte of [offset, offset + size) was ever written (not a hole).
bool HasData(int fd, std::int64_t offset, std::int64_t size) {
    const off_t at = ::lseek(fd, offset, SEEK_DATA);
    return at >= 0 && at < offset + size;
}

bool ReadAt(int fd, char* buffer, std::int64_t size, std::int64_t offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, buffer, static_cast<std::size_t>(size), offset);
        if (n <= 0) return false;
        buffer += n;
        size -= n;
        offset += n;
    }
    return true;
}

}  // namespace

std::int64_t TopUpFromDisk(const lt::torrent_info& ti, const std::string& savePath,
                           lt::add_torrent_params& atp, const std::function<bool()>& cancelled) {
    const lt::file_storage& fs = ti.files();
    const int pieces = ti.num_pieces();
    if (atp.have_pieces.size() < pieces) atp.have_pieces.resize(pieces, false);
    OpenFiles files;
    std::vector<char> buffer;
    std::int64_t read = 0;
    for (lt::piece_index_t p{0}; static_cast<int>(p) < pieces; ++p) {
        if (atp.have_pieces[p]) continue;
        if (cancelled()) break;
        const int size = ti.piece_size(p);
        const auto slices = fs.map_block(p, 0, size);
        bool present = true, written = false;
        for (const auto& s : slices) {
            if (fs.pad_file_at(s.file_index)) continue;
            const int fd = files.Get(static_cast<int>(s.file_index), fs.file_path(s.file_index, savePath));
            if (fd < 0) {
                present = false;
                break;
            }
            written = written || HasData(fd, s.offset, s.size);
        }
        if (!present || !written) continue;
        buffer.assign(static_cast<std::size_t>(size), '\0');
        char* out = buffer.data();
        for (const auto& s : slices) {
            if (!fs.pad_file_at(s.file_index)) {
                const int fd = files.Get(static_cast<int>(s.file_index), "");
                if (!ReadAt(fd, out, s.size, s.offset)) {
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
            atp.unfinished_pieces.erase(p);
        }
    }
    return read;
}

}  // namespace bt
