#include "bt/Kernel.h"

#include <future>

#include <libtorrent/session_stats.hpp>

#include "bt/CompanionTopUp.h"
#include "util/TextCodec.h"

namespace bt {

std::shared_mutex& KernelLifeLock() {
    static std::shared_mutex lock;
    return lock;
}

std::unique_ptr<Kernel>& KernelInstance() {
    static std::unique_ptr<Kernel> kernel;
    return kernel;
}

std::uintptr_t NextHandleId() {
    // Start well above small integers so that a stray int is never taken for a handle.
    static std::atomic<std::uintptr_t> next{0x1000};
    return next.fetch_add(16);
}

std::atomic<unsigned>& MakeGeneration() {
    static std::atomic<unsigned> generation{0};
    return generation;
}

std::string Narrow(const wchar_t* text) { return text ? WideToUtf8(text) : std::string(); }

bool CopyOut(const std::string& utf8, wchar_t* buffer, int bufferChars) {
    if (!buffer || bufferChars <= 0) return false;
    const std::wstring wide = Utf8ToWide(utf8);
    if (wide.size() + 1 > static_cast<std::size_t>(bufferChars)) {
        buffer[0] = L'\0';
        return false;
    }
    std::copy(wide.begin(), wide.end(), buffer);
    buffer[wide.size()] = L'\0';
    return true;
}

Kernel::Kernel(std::unique_ptr<lt::session> session, std::uint16_t requestedPort,
               std::shared_ptr<ReplacedFiles> replaced)
    : m_session(std::move(session)), m_replaced(std::move(replaced)) {
    totals.port = requestedPort;
    m_idxReceived = lt::find_metric_idx("net.recv_bytes");
    m_idxSent = lt::find_metric_idx("net.sent_bytes");
    m_idxDhtNodes = lt::find_metric_idx("dht.dht_nodes");
    m_idxDhtCache = lt::find_metric_idx("dht.dht_node_cache");
    m_lastStats = Clock::now();
    m_thread = std::thread([this] { Run(); });
}

Kernel::~Kernel() {
    m_stop = true;
    {
        std::lock_guard lock(mutex);  // a top-up worker is waiting or sees m_stop
    }
    changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
    if (m_topUpThread.joinable()) m_topUpThread.join();
    // Ending the session waits for trackers to hear "stopped" and for the disk threads;
    // both are bounded by settings, but a stuck disk must not hang the program's exit.
    auto proxy = std::make_shared<lt::session_proxy>(m_session->abort());
    m_session.reset();
    std::promise<void> done;
    auto finished = done.get_future();
    std::thread ender([proxy = std::move(proxy), done = std::move(done)]() mutable {
        proxy.reset();
        done.set_value();
    });
    if (finished.wait_for(std::chrono::seconds(8)) == std::future_status::ready)
        ender.join();
    else
        ender.detach();
}

std::shared_ptr<Downloader> Kernel::Find(DLBT_HANDLE h) {
    auto it = downloaders.find(FromHandle(h));
    if (it == downloaders.end() || it->second->removed) return nullptr;
    return it->second;
}

std::shared_ptr<Downloader> Kernel::FindByHash(const lt::sha1_hash& hash) {
    for (auto& [id, d] : downloaders)
        if (d->info && d->info->info_hashes().v1 == hash) return d;
    return nullptr;
}

void Kernel::RequestSave(Downloader& d) {
    if (!d.handle.is_valid()) return;
    d.lastSaveRequest = Clock::now();
    d.savedThisRun = true;
    ++d.pendingSaves;
    d.handle.save_resume_data(lt::torrent_handle::flush_disk_cache);
}

bool Kernel::WaitSaved(std::unique_lock<std::mutex>& lock, Downloader& d, Clock::time_point deadline) {
    return changed.wait_until(lock, deadline, [&] { return d.pendingSaves <= 0; });
}

void Kernel::Run() {
    while (!m_stop) {
        m_session->wait_for_alert(std::chrono::milliseconds(50));
        std::vector<lt::alert*> alerts;
        m_session->pop_alerts(&alerts);
        RecheckReplaced();
        for (lt::alert* a : alerts) HandleAlert(a);
        Tick();
    }
}

// A file deleted or replaced under a download took the pieces written into it along: the
// check finds what is really on disk, and the download fetches the rest again. Run before
// the alerts of each batch are handled: the disk back end reports the loss before any
// alert that follows from it can be popped, so no status or failure that follows from it
// is taken at its word; and after it has failed the piece that noticed it, so that failure
// is cleared here.
void Kernel::RecheckReplaced() {
    if (!m_replaced) return;
    const std::vector<lt::sha1_hash> hashes = m_replaced->Take();
    if (hashes.empty()) return;
    std::lock_guard lock(mutex);
    for (const lt::sha1_hash& hash : hashes) {
        auto d = FindByHash(hash);
        if (!d || d->removed || !d->handle.is_valid()) continue;
        d->replacedPending = true;
        d->checksBeforeReplace = d->checkCount;
        d->storageError.clear();
        d->storageErrorIsWrite = false;
        d->lastFileError.clear();
        d->status.errc.clear();
        // The piece that noticed the loss failed as a disk error, which stopped the torrent.
        d->handle.clear_error();
        d->handle.force_recheck();
        if (!d->paused) d->handle.resume();
    }
}

// One refresh per poll interval, armed again only once its state update has arrived,
// so ticks never pile up behind a busy network thread.
void Kernel::Tick() {
    const auto now = Clock::now();
    const bool stale = now - m_lastTick > std::chrono::seconds(5);
    const bool due =
        !(m_updatePending && !stale) && now - m_lastTick >= std::chrono::milliseconds(m_pollMs.load());
    if (m_refreshNow && !due) {
        m_refreshNow = false;
        m_session->post_torrent_updates();
        return;
    }
    if (!due) return;
    m_refreshNow = false;
    m_lastTick = now;
    m_updatePending = true;
    m_session->post_torrent_updates();
    m_session->post_session_stats();
    m_session->post_dht_stats();
    RefreshWanted();
    SaveCompanions(now);
    ReannounceStalled(now);
}

// A download left without peers asks its trackers again every minute (each tracker's
// own minimum interval still holds) instead of at its next regular announce, five minutes
// or more away: a seeder that has come back, or a tracker that lost its list, is found at once.
void Kernel::ReannounceStalled(Clock::time_point now) {
    std::lock_guard lock(mutex);
    for (auto& [id, d] : downloaders) {
        const auto& st = d->status;
        const bool stalled = !d->removed && d->handle.is_valid() && !d->paused && !st.is_finished &&
                             st.state == lt::torrent_status::downloading && st.num_peers == 0;
        if (!stalled) {
            d->stalledSince = {};
            continue;
        }
        if (d->stalledSince == Clock::time_point{}) d->stalledSince = now;
        if (now - d->stalledSince >= std::chrono::seconds(30) &&
            now - d->lastReannounce >= std::chrono::seconds(60)) {
            d->lastReannounce = now;
            d->handle.force_reannounce();
        }
    }
}

// Companions are refreshed now and then, so a crash costs little: one as soon as a
// download runs (from then on a restart hashes only what is on disk and not in it, see
// CompanionTopUp.h, instead of every byte of the content), then every half minute while
// pieces arrive and every five minutes otherwise. One whose write failed is asked for
// again even though the session counts it as saved.
void Kernel::SaveCompanions(Clock::time_point now) {
    std::lock_guard lock(mutex);
    for (auto& [id, d] : downloaders) {
        if (d->removed || !d->handle.is_valid() || d->companionOff) continue;
        const auto state = d->status.state;
        const bool running = state == lt::torrent_status::downloading ||
                             state == lt::torrent_status::finished || state == lt::torrent_status::seeding;
        if (!d->savedThisRun) {
            if (running) RequestSave(*d);
            continue;
        }
        if (!(d->status.need_save_resume || d->companionUnsaved)) continue;
        const bool downloading = state == lt::torrent_status::downloading && !d->status.is_finished;
        const auto every = downloading ? std::chrono::seconds(30) : std::chrono::seconds(300);
        if (now - d->lastSaveRequest >= every) RequestSave(*d);
    }
}

void Kernel::AddAfterTopUp(std::shared_ptr<Downloader> d, lt::add_torrent_params atp) {
    m_topUps.emplace_back(std::move(d), std::move(atp));
    if (!m_topUpThread.joinable()) m_topUpThread = std::thread([this] { RunTopUps(); });
    changed.notify_all();
}

void Kernel::RunTopUps() {
    std::unique_lock lock(mutex);
    while (!m_stop) {
        if (m_topUps.empty()) {
            changed.wait(lock, [this] { return m_stop || !m_topUps.empty(); });
            continue;
        }
        auto [d, atp] = std::move(m_topUps.front());
        m_topUps.pop_front();
        if (!d->removed) {
            lock.unlock();
            TopUpFromDisk(*d->info, d->savePath, atp, [&] {
                std::lock_guard l(mutex);
                return m_stop || d->removed;
            });
            lock.lock();
        }
        if (m_stop) break;
        if (d->removed) {
            downloaders.erase(d->id);  // released while its pieces were looked for
            changed.notify_all();
            continue;
        }
        m_session->async_add_torrent(std::move(atp));
    }
}

// Peer lists and file progress are costly; they are fetched only for downloaders that
// somebody has asked about lately. This thread may wait on the network thread; callers
// never do.
void Kernel::RefreshWanted() {
    std::vector<std::shared_ptr<Downloader>> peers, files;
    {
        std::lock_guard lock(mutex);
        const auto now = Clock::now();
        for (auto& [id, d] : downloaders) {
            if (d->removed) continue;
            if (d->peersWantedUntil > now) peers.push_back(d);
            if (d->filesWantedUntil > now) files.push_back(d);
        }
    }
    for (auto& d : peers) {
        std::vector<lt::peer_info> raw;
        try {
            d->handle.get_peer_info(raw);
        } catch (const std::exception&) {
            continue;
        }
        std::vector<PeerSnapshot> list;
        list.reserve(raw.size());
        for (const auto& p : raw) {
            PeerSnapshot s;
            // Payload rates, like the byte totals beside them and the task's own speed;
            // the raw rates count protocol chatter, so a seed would show an upload speed
            // while nothing is ever uploaded to it.
            s.downloadSpeed = p.payload_down_speed;
            s.uploadSpeed = p.payload_up_speed;
            s.downloaded = p.total_download;
            s.uploaded = p.total_upload;
            s.ip = p.ip.address().to_string();
            s.client = IsValidUtf8(p.client) ? p.client : std::string();
            list.push_back(std::move(s));
        }
        std::lock_guard lock(mutex);
        d->peers = std::move(list);
    }
    for (auto& d : files) {
        std::vector<std::int64_t> progress;
        try {
            d->handle.file_progress(progress, lt::torrent_handle::piece_granularity);
        } catch (const std::exception&) {
            continue;
        }
        std::lock_guard lock(mutex);
        d->fileBytesDone = std::move(progress);
    }
}

}  // namespace bt
