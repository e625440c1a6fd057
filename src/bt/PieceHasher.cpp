/*
 * Computes the SHA-1 of every piece of a create_torrent on a pool of worker threads, and stores
 * the results in it with set_hash only after every piece has been hashed. Workers claim piece
 * indices from a shared atomic counter. Each reads its piece's file slices into its own buffer
 * through its own cached reader, then writes the digest into that piece's own slot of a shared
 * vector, so the slots need no lock. The calling thread wakes at least every 100 ms to report
 * progress and to check the cancel callback and the generation counter. The failed and cancelled
 * flags stop each worker before it takes another piece.
 */
#include "bt/PieceHasher.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <openssl/evp.h>

#include "platform/FileReader.h"

namespace bt {
namespace {

// One worker's open file, kept across pieces: consecutive pieces mostly hit one file.
class CachedFile {
public:
    // The file at `path`, read front to back; null when it cannot be opened.
    qv::platform::CFileReader* Get(const std::string& path) {
        if (m_file.IsOpen() && path == m_path) return &m_file;
        m_path = path;
        if (m_file.Open(path, qv::platform::CFileReader::Access::kSequential)) return nullptr;
        return &m_file;
    }

private:
    qv::platform::CFileReader m_file;
    std::string m_path;
};

}  // namespace

bool HashPieces(lt::create_torrent& ct, const std::string& parentFolder,
                const std::function<bool(int done, int total)>& progress,
                const std::atomic<unsigned>& generation, unsigned startGeneration, std::string& error) {
    const lt::file_storage& fs = ct.files();
    const int total = ct.num_pieces();
    std::vector<lt::sha1_hash> hashes(static_cast<std::size_t>(total));
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> failed{false};
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::condition_variable wake;
    std::string failure;

    auto worker = [&] {
        CachedFile file;
        std::vector<char> buffer(static_cast<std::size_t>(ct.piece_length()));
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        for (;;) {
            // fetch_add hands each index to exactly one worker, so no two workers hash the same
            // piece or write the same slot of hashes.
            const int p = next.fetch_add(1);
            if (p >= total || failed || cancelled) break;
            const lt::piece_index_t piece{p};
            const int size = ct.piece_size(piece);
            std::int64_t filled = 0;
            // map_block splits the piece into per-file slices, which are laid end to end in
            // buffer. For example, a 16 KiB piece covering the last 10 KiB of file A and the first
            // 6 KiB of file B gives two slices, written at offsets 0 and 10240.
            for (const auto& slice : fs.map_block(piece, 0, size)) {
                const std::string path = fs.file_path(slice.file_index, parentFolder);
                qv::platform::CFileReader* in = file.Get(path);
                if (!in || in->ReadAt(static_cast<std::uint64_t>(slice.offset), buffer.data() + filled,
                                      static_cast<std::size_t>(slice.size))) {
                    std::lock_guard lock(mutex);
                    // Only the first failing path is kept; later failures from other workers leave
                    // the message alone.
                    if (failure.empty()) failure = "cannot read " + path;
                    failed = true;
                    break;
                }
                filled += slice.size;
            }
            if (failed) break;
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int len = 0;
            EVP_DigestInit_ex(md, EVP_sha1(), nullptr);
            EVP_DigestUpdate(md, buffer.data(), static_cast<std::size_t>(filled));
            EVP_DigestFinal_ex(md, digest, &len);
            hashes[static_cast<std::size_t>(p)] = lt::sha1_hash(reinterpret_cast<const char*>(digest));
            ++done;
        }
        EVP_MD_CTX_free(md);
        std::lock_guard lock(mutex);
        wake.notify_all();
    };

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // One thread per core, but never more threads than pieces and never fewer than one. For
    // example, 8 cores and 3 pieces give 3 threads, and 0 pieces give 1 thread.
    const int count = static_cast<int>(std::min<unsigned>(cores, static_cast<unsigned>(std::max(total, 1))));
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) threads.emplace_back(worker);

    // The calling thread reports progress and watches for cancellation.
    {
        std::unique_lock lock(mutex);
        while (done < total && !failed) {
            wake.wait_for(lock, std::chrono::milliseconds(100));
            lock.unlock();
            if (generation.load() != startGeneration || (progress && !progress(done.load(), total)))
                cancelled = true;
            lock.lock();
            if (cancelled) break;
            // A worker that leaves by running out of pieces has taken one index at or past total.
            // With 4 workers, next reaching total + 4 means all of them have left this way.
            bool allExited = next.load() >= total + count;
            if (allExited) break;
        }
    }
    for (auto& t : threads) t.join();
    if (cancelled) {
        error = "cancelled";
        return false;
    }
    if (failed || done.load() != total) {
        error = failure.empty() ? "hashing failed" : failure;
        return false;
    }
    // The final call's return value is ignored, because all pieces are already done.
    if (progress) progress(total, total);
    // Hashes reach ct only here, so a failed or cancelled run leaves ct's piece hashes unset.
    for (int p = 0; p < total; ++p) ct.set_hash(lt::piece_index_t{p}, hashes[static_cast<std::size_t>(p)]);
    return true;
}

}  // namespace bt
