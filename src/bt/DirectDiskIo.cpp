#include "bt/DirectDiskIo.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/asio/post.hpp>
#include <libtorrent/disk_buffer_holder.hpp>
#include <libtorrent/file_storage.hpp>
#include <libtorrent/hasher.hpp>
#include <libtorrent/peer_request.hpp>
#include <libtorrent/posix_disk_io.hpp>
#include <libtorrent/storage_defs.hpp>

#include "platform/FileReader.h"
#include "platform/FileWriter.h"

namespace lt = libtorrent;

namespace bt {
namespace {

using Priorities = lt::aux::vector<lt::download_priority_t, lt::file_index_t>;

// Files kept open, all torrents together: a client seeding many books must not run out
// of descriptors.
constexpr std::size_t kMaxOpenFiles = 64;
// Read buffers kept for reuse (16 KiB each).
constexpr std::size_t kSpareBuffers = 64;

struct OpenFile {
    std::string path;  // fixed while a storage is direct: a rename or move ends that
    qv::platform::CFileReader reader;
    qv::platform::CFileWriter writer;
    std::uint64_t lastUse = 0;
    std::chrono::steady_clock::time_point named;  // when the path was last seen to name it
};

// How long a file kept open is trusted to be the one its path names between pieces. A book
// deleted or replaced meanwhile is then opened again by name, as a back end that opens it
// for every block would: a seeder reports it missing, a download does not pour pieces into
// a file that is gone. A piece written is counted only after its files are seen to still
// bear their names (LostFileOfPiece), whatever this allows.
constexpr std::chrono::seconds kRecheckName{1};

// A piece hashed as its blocks are written, while they come in order from its start.
struct PieceHash {
    lt::hasher sha1;
    int next = 0;
};

struct Storage {
    const lt::file_storage* files = nullptr;  // as they lie on disk (renamed ones by their new names)
    std::string savePath;
    lt::sha1_hash infoHash;
    // False where the POSIX back end does more than write the torrent's files in place
    // (part files for skipped files, files mapped onto another layout, moved files):
    // every job goes to it then.
    bool direct = false;
    std::unordered_map<int, PieceHash> hashing;
};

bool AllWanted(const Priorities& priorities) {
    return std::none_of(priorities.begin(), priorities.end(),
                        [](lt::download_priority_t p) { return p == lt::dont_download; });
}

// True when `mapped` only gives the torrent's files other names (a book under a name of its
// own): every byte still lies at the same offset of the same file.
bool OnlyRenamed(const lt::file_storage& files, const lt::file_storage& mapped) {
    if (mapped.num_files() != files.num_files() || mapped.piece_length() != files.piece_length() ||
        mapped.total_size() != files.total_size())
        return false;
    for (const lt::file_index_t f : files.file_range()) {
        if (mapped.file_size(f) != files.file_size(f) || mapped.file_offset(f) != files.file_offset(f) ||
            mapped.pad_file_at(f) != files.pad_file_at(f))
            return false;
    }
    return true;
}

class DirectDiskIo final : public lt::disk_interface, public lt::buffer_allocator_interface {
public:
    DirectDiskIo(lt::io_context& ios, const lt::settings_interface& settings, lt::counters& counters,
                 std::shared_ptr<ReplacedFiles> replaced)
        : ios_(ios),
          inner_(lt::posix_disk_io_constructor(ios, settings, counters)),
          replaced_(std::move(replaced)) {}

    lt::storage_holder new_torrent(const lt::storage_params& p,
                                   const std::shared_ptr<void>& torrent) override {
        lt::storage_holder inner = inner_->new_torrent(p, torrent);
        const int index = static_cast<int>(static_cast<lt::storage_index_t>(inner));
        Storage& s = storages_[index];
        s = Storage{};
        s.files = &p.files;
        s.savePath = p.path;
        s.infoHash = p.info_hash;
        bool plain = p.mode == lt::storage_mode_sparse && AllWanted(p.priorities);
        if (p.mapped_files) {
            // The POSIX back end reads and writes the mapped files, by their new names.
            if (OnlyRenamed(p.files, *p.mapped_files))
                s.files = p.mapped_files;
            else
                plain = false;
        }
        for (lt::file_index_t f : p.files.file_range())
            if (p.files.file_flags(f) & lt::file_storage::flag_symlink) plain = false;
        s.direct = plain;
        holders_[index] = std::move(inner);
        return lt::storage_holder(lt::storage_index_t(index), *this);
    }

    void remove_torrent(lt::storage_index_t st) override {
        const int index = static_cast<int>(st);
        CloseFiles(index);
        storages_.erase(index);
        holders_.erase(index);  // hands the storage back to the POSIX back end
    }

    void async_read(lt::storage_index_t st, const lt::peer_request& r,
                    std::function<void(lt::disk_buffer_holder, const lt::storage_error&)> handler,
                    lt::disk_job_flags_t flags) override {
        if (r.length > 0 && r.length <= lt::default_block_size) {
            char* buffer = TakeBuffer();
            if (ReadDirect(static_cast<int>(st), r, buffer)) {
                boost::asio::post(ios_, [h = std::move(handler),
                                         b = lt::disk_buffer_holder(*this, buffer, r.length)]() mutable {
                    h(std::move(b), lt::storage_error());
                });
                return;
            }
            free_disk_buffer(buffer);
        }
        inner_->async_read(st, r, std::move(handler), flags);
    }

    bool async_write(lt::storage_index_t st, const lt::peer_request& r, const char* buf,
                     std::shared_ptr<lt::disk_observer> o,
                     std::function<void(const lt::storage_error&)> handler,
                     lt::disk_job_flags_t flags) override {
        const int index = static_cast<int>(st);
        if (WriteDirect(index, r, buf)) {
            HashWritten(index, r, buf);
            boost::asio::post(ios_, [h = std::move(handler)] { h(lt::storage_error()); });
            return false;
        }
        // Whether it lands is known only to the POSIX back end: that piece is read back.
        ForgetPiece(index, r.piece);
        return inner_->async_write(st, r, buf, std::move(o), std::move(handler), flags);
    }

    void async_hash(lt::storage_index_t st, lt::piece_index_t piece, lt::span<lt::sha256_hash> v2,
                    lt::disk_job_flags_t flags,
                    std::function<void(lt::piece_index_t, const lt::sha1_hash&, const lt::storage_error&)>
                        handler) override {
        const int index = static_cast<int>(st);
        auto s = storages_.find(index);
        if (s != storages_.end()) {
            if (const int lost = LostFileOfPiece(index, s->second, piece); lost >= 0) {
                // Neither the bytes written into the lost file nor those now under its name
                // can be vouched for, and a hash that fails would be blamed on the peers:
                // the piece fails as a disk error, which the kernel answers with a check of
                // the whole torrent (ReplacedFiles).
                s->second.hashing.erase(static_cast<int>(piece));
                const lt::storage_error error(lt::error_code(ESTALE, lt::generic_category()),
                                              lt::file_index_t{lost}, lt::operation_t::file_read);
                boost::asio::post(ios_, [h = std::move(handler), piece, error] { h(piece, {}, error); });
                // Only now: what the kernel does about it reaches this thread after the failure.
                Replaced(s->second);
                return;
            }
            auto it = s->second.hashing.find(static_cast<int>(piece));
            if (it != s->second.hashing.end()) {
                const bool whole = it->second.next == s->second.files->piece_size(piece);
                const lt::sha1_hash sha1 = it->second.sha1.final();
                s->second.hashing.erase(it);
                if (whole && v2.empty() && (flags & lt::disk_interface::v1_hash)) {
                    boost::asio::post(
                        ios_, [h = std::move(handler), piece, sha1] { h(piece, sha1, lt::storage_error()); });
                    return;
                }
            }
        }
        inner_->async_hash(st, piece, v2, flags, std::move(handler));
    }

    void async_hash2(lt::storage_index_t st, lt::piece_index_t piece, int offset, lt::disk_job_flags_t flags,
                     std::function<void(lt::piece_index_t, const lt::sha256_hash&, const lt::storage_error&)>
                         handler) override {
        inner_->async_hash2(st, piece, offset, flags, std::move(handler));
    }

    void async_move_storage(
        lt::storage_index_t st, std::string p, lt::move_flags_t flags,
        std::function<void(lt::status_t, const std::string&, const lt::storage_error&)> handler) override {
        StopDirect(static_cast<int>(st));
        inner_->async_move_storage(st, std::move(p), flags, std::move(handler));
    }

    void async_release_files(lt::storage_index_t st, std::function<void()> handler) override {
        Forget(static_cast<int>(st));
        inner_->async_release_files(st, std::move(handler));
    }

    // A check must read what is on disk now, not what was written earlier.
    void async_check_files(lt::storage_index_t st, const lt::add_torrent_params* resume,
                           lt::aux::vector<std::string, lt::file_index_t> links,
                           std::function<void(lt::status_t, const lt::storage_error&)> handler) override {
        Forget(static_cast<int>(st));
        inner_->async_check_files(st, resume, std::move(links), std::move(handler));
    }

    void async_stop_torrent(lt::storage_index_t st, std::function<void()> handler) override {
        Forget(static_cast<int>(st));
        inner_->async_stop_torrent(st, std::move(handler));
    }

    void async_rename_file(lt::storage_index_t st, lt::file_index_t index, std::string name,
                           std::function<void(const std::string&, lt::file_index_t, const lt::storage_error&)>
                               handler) override {
        StopDirect(static_cast<int>(st));
        inner_->async_rename_file(st, index, std::move(name), std::move(handler));
    }

    void async_delete_files(lt::storage_index_t st, lt::remove_flags_t options,
                            std::function<void(const lt::storage_error&)> handler) override {
        StopDirect(static_cast<int>(st));
        inner_->async_delete_files(st, options, std::move(handler));
    }

    // A skipped file lives in the POSIX back end's part file, which only it knows.
    void async_set_file_priority(lt::storage_index_t st, Priorities prio,
                                 std::function<void(const lt::storage_error&, Priorities)> handler) override {
        if (!AllWanted(prio)) StopDirect(static_cast<int>(st));
        inner_->async_set_file_priority(st, std::move(prio), std::move(handler));
    }

    void async_clear_piece(lt::storage_index_t st, lt::piece_index_t index,
                           std::function<void(lt::piece_index_t)> handler) override {
        ForgetPiece(static_cast<int>(st), index);
        inner_->async_clear_piece(st, index, std::move(handler));
    }

    void update_stats_counters(lt::counters& c) const override { inner_->update_stats_counters(c); }

    std::vector<lt::open_file_state> get_status(lt::storage_index_t st) const override {
        return inner_->get_status(st);
    }

    void abort(bool wait) override {
        open_.clear();
        inner_->abort(wait);
    }

    void submit_jobs() override { inner_->submit_jobs(); }

    void settings_updated() override { inner_->settings_updated(); }

    void free_disk_buffer(char* b) override {
        std::unique_ptr<char[]> buffer(b);
        std::lock_guard lock(spareMutex_);
        if (spare_.size() < kSpareBuffers) spare_.push_back(std::move(buffer));
    }

private:
    char* TakeBuffer() {
        {
            std::lock_guard lock(spareMutex_);
            if (!spare_.empty()) {
                char* b = spare_.back().release();
                spare_.pop_back();
                return b;
            }
        }
        return std::make_unique<char[]>(lt::default_block_size).release();  // owned by a disk_buffer_holder
    }

    Storage* DirectStorage(int index) {
        auto it = storages_.find(index);
        return it != storages_.end() && it->second.direct ? &it->second : nullptr;
    }

    // The path is built only when the file is first opened, not for every block.
    OpenFile* File(int index, const Storage& s, lt::file_index_t file) {
        const auto key = std::make_pair(index, static_cast<int>(file));
        const auto now = std::chrono::steady_clock::now();
        auto it = open_.find(key);
        if (it == open_.end()) {
            if (open_.size() >= kMaxOpenFiles) {
                auto oldest = std::min_element(open_.begin(), open_.end(), [](const auto& a, const auto& b) {
                    return a.second.lastUse < b.second.lastUse;
                });
                open_.erase(oldest);
            }
            it = open_.try_emplace(key).first;
            it->second.path = s.files->file_path(file, s.savePath);
            it->second.named = now;
        } else if (now - it->second.named >= kRecheckName) {
            OpenFile& f = it->second;
            f.named = now;
            if (f.reader.IsOpen() && !f.reader.StillAt(f.path)) f.reader.Close();
            if (f.writer.IsOpen() && !f.writer.StillAt(f.path)) {
                WriterLost(f);
                Replaced(s);
            }
        }
        it->second.lastUse = ++uses_;
        return &it->second;
    }

    // Runs `io(file, offset in file, offset in the block, size)` on each file the
    // block touches; false (the POSIX back end takes the job) when one is a pad file or fails.
    template <typename Io>
    bool EachSlice(int index, const lt::peer_request& r, Io&& io) {
        Storage* s = DirectStorage(index);
        if (!s) return false;
        int done = 0;
        for (const lt::file_slice& slice : s->files->map_block(r.piece, r.start, r.length)) {
            if (s->files->pad_file_at(slice.file_index)) return false;
            OpenFile* f = File(index, *s, slice.file_index);
            if (!io(*f, static_cast<std::uint64_t>(slice.offset), done, static_cast<std::size_t>(slice.size)))
                return false;
            done += static_cast<int>(slice.size);
        }
        return done == r.length;
    }

    bool ReadDirect(int index, const lt::peer_request& r, char* out) {
        return EachSlice(index, r, [&](OpenFile& f, std::uint64_t at, int done, std::size_t n) {
            if (!f.reader.IsOpen() && f.reader.Open(f.path)) return false;
            return !f.reader.ReadAt(at, out + done, n);
        });
    }

    // A missing folder, a full disk, a file that cannot be opened: the POSIX back end makes
    // the folder or reports the error as it always has.
    bool WriteDirect(int index, const lt::peer_request& r, const char* buf) {
        return EachSlice(index, r, [&](OpenFile& f, std::uint64_t at, int done, std::size_t n) {
            if (!f.writer.IsOpen() && f.writer.Open(f.path)) return false;
            return !f.writer.WriteAt(at, buf + done, n);
        });
    }

    void HashWritten(int index, const lt::peer_request& r, const char* buf) {
        Storage& s = storages_[index];
        if (r.start == 0) {
            PieceHash& ph = s.hashing[static_cast<int>(r.piece)];
            ph = PieceHash{};
            ph.sha1.update(buf, r.length);
            ph.next = r.length;
            return;
        }
        auto it = s.hashing.find(static_cast<int>(r.piece));
        if (it == s.hashing.end()) return;
        if (it->second.next != r.start) {
            s.hashing.erase(it);  // out of order: read back once complete
            return;
        }
        it->second.sha1.update(buf, r.length);
        it->second.next += r.length;
    }

    // A file of the piece that we keep open for writing and that no longer bears its name
    // (deleted, or replaced by another file from outside): the piece's bytes may not be in
    // the book. -1 when there is none. One stat per file of the piece, once per piece.
    int LostFileOfPiece(int index, const Storage& s, lt::piece_index_t piece) {
        int lost = -1;
        for (const lt::file_slice& slice : s.files->map_block(piece, 0, s.files->piece_size(piece))) {
            auto it = open_.find(std::make_pair(index, static_cast<int>(slice.file_index)));
            if (it == open_.end() || !it->second.writer.IsOpen()) continue;
            OpenFile& f = it->second;
            f.named = std::chrono::steady_clock::now();
            if (f.writer.StillAt(f.path)) continue;
            WriterLost(f);
            lost = static_cast<int>(slice.file_index);
        }
        return lost;
    }

    // What was written into the lost file since it went is gone: the next write opens the
    // name again.
    static void WriterLost(OpenFile& f) {
        f.writer.Close();
        f.reader.Close();
    }

    // So may be pieces counted before: the kernel has the torrent's files checked.
    void Replaced(const Storage& s) {
        if (replaced_) replaced_->Add(s.infoHash);
    }

    void ForgetPiece(int index, lt::piece_index_t piece) {
        auto it = storages_.find(index);
        if (it != storages_.end()) it->second.hashing.erase(static_cast<int>(piece));
    }

    void CloseFiles(int index) {
        for (auto it = open_.begin(); it != open_.end();)
            it = it->first.first == index ? open_.erase(it) : std::next(it);
    }

    // Files closed and nothing remembered of what was written (the files may change now).
    void Forget(int index) {
        CloseFiles(index);
        auto it = storages_.find(index);
        if (it != storages_.end()) it->second.hashing.clear();
    }

    void StopDirect(int index) {
        Forget(index);
        auto it = storages_.find(index);
        if (it != storages_.end()) it->second.direct = false;
    }

    lt::io_context& ios_;
    std::unique_ptr<lt::disk_interface> inner_;
    std::unordered_map<int, lt::storage_holder> holders_;
    std::unordered_map<int, Storage> storages_;
    std::map<std::pair<int, int>, OpenFile> open_;
    std::uint64_t uses_ = 0;
    std::mutex spareMutex_;  // buffers come back from whichever thread sent them
    std::vector<std::unique_ptr<char[]>> spare_;
    std::shared_ptr<ReplacedFiles> replaced_;
};

}  // namespace

void ReplacedFiles::Add(const lt::sha1_hash& infoHash) {
    std::lock_guard lock(m_mutex);
    if (std::find(m_hashes.begin(), m_hashes.end(), infoHash) == m_hashes.end()) m_hashes.push_back(infoHash);
}

std::vector<lt::sha1_hash> ReplacedFiles::Take() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_hashes, {});
}

lt::disk_io_constructor_type DirectDiskIoConstructor(std::shared_ptr<ReplacedFiles> replaced) {
    return [replaced = std::move(replaced)](lt::io_context& ios, const lt::settings_interface& settings,
                                            lt::counters& counters) -> std::unique_ptr<lt::disk_interface> {
        return std::make_unique<DirectDiskIo>(ios, settings, counters, replaced);
    };
}

}  // namespace bt
