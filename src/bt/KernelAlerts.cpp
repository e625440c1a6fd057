#include <filesystem>

#include <libtorrent/alert_types.hpp>
#include <libtorrent/write_resume_data.hpp>

#include "bt/Kernel.h"
#include "util/FileSystem.h"
#include "util/Log.h"
#include "util/Utf8Path.h"

// The alert thread's side of the kernel: one switch, one small handler per alert.

namespace bt {

void Kernel::HandleAlert(lt::alert* a) {
    switch (a->type()) {
        case lt::add_torrent_alert::alert_type:
            HandleAdded(a);
            break;
        case lt::state_update_alert::alert_type:
            HandleStateUpdate(a);
            break;
        case lt::save_resume_data_alert::alert_type:
            HandleSaveResume(a);
            break;
        case lt::save_resume_data_failed_alert::alert_type:
            HandleSaveResumeFailed(a);
            break;
        case lt::torrent_removed_alert::alert_type:
            HandleRemoved(a);
            break;
        case lt::state_changed_alert::alert_type:
            HandleStateChanged(a);
            break;
        case lt::file_error_alert::alert_type:
            HandleFileError(a);
            break;
        case lt::listen_succeeded_alert::alert_type:
            HandleListen(a);
            break;
        case lt::session_stats_alert::alert_type:
            HandleSessionStats(a);
            break;
        case lt::dht_stats_alert::alert_type:
            HandleDhtStats(a);
            break;
        default:
            break;
    }
}

// Downloaders are added asynchronously so that the handle is known here before any other
// alert of the torrent (its first check, say) arrives.
void Kernel::HandleAdded(const lt::alert* a) {
    const auto* at = static_cast<const lt::add_torrent_alert*>(a);
    if (!at->params.ti) return;
    const lt::sha1_hash hash = at->params.ti->info_hashes().v1;
    lt::torrent_status st;
    if (!at->error) st = at->handle.status();
    std::lock_guard lock(mutex);
    auto d = FindByHash(hash);
    if (!d || !d->adding) {
        // Its downloader was given up meanwhile: the session must not keep it.
        if (!at->error) m_session->remove_torrent(at->handle);
        return;
    }
    d->adding = false;
    if (at->error && d->removed) {
        downloaders.erase(d->id);
    } else if (at->error) {
        d->addError = at->error.message();
    } else if (d->removed) {
        m_session->remove_torrent(at->handle);  // released while it was being added
        downloaders.erase(d->id);
    } else {
        d->handle = at->handle;
        d->status = st;
        byHandle[at->handle] = d;
        // Pause or resume asked for while the session was adding it.
        if (d->paused && !d->addedPaused) {
            d->handle.pause();
        } else if (!d->paused && d->addedPaused && d->folderError.empty()) {
            d->handle.resume();
        }
    }
    changed.notify_all();
}

void Kernel::HandleStateUpdate(const lt::alert* a) {
    const auto* su = static_cast<const lt::state_update_alert*>(a);
    std::lock_guard lock(mutex);
    m_updatePending = false;
    for (const auto& st : su->status) {
        auto it = byHandle.find(st.handle);
        if (it == byHandle.end()) continue;  // released meanwhile
        Downloader& d = *it->second;
        d.status = st;
        // Taken after the check that followed a lost file began: the files speak again.
        if (d.replacedPending && d.checkCount > d.checksBeforeReplace) d.replacedPending = false;
    }
}

void Kernel::HandleSaveResume(const lt::alert* a) {
    const auto* sr = static_cast<const lt::save_resume_data_alert*>(a);
    std::shared_ptr<Downloader> d;
    {
        std::lock_guard lock(mutex);
        auto it = byHandle.find(sr->handle);
        if (it != byHandle.end()) d = it->second;
    }
    if (!d) return;
    bool trusted = false;
    bool off = false;
    {
        std::lock_guard lock(mutex);
        trusted = !(d->storageErrorIsWrite && !d->storageError.empty()) && !d->recheckingAfterWrite &&
                  !d->replacedPending;
        off = d->companionOff;
    }
    bool written = true;
    if (off) {
        // The path is another book's content now (Companion.h): left alone.
    } else if (trusted) {
        const std::vector<char> buf = lt::write_resume_data_buf(sr->params);
        written = qv::Succeeded(WriteFileAtomic(d->companionPath, std::string(buf.begin(), buf.end())));
    } else {
        // After a failed write, or a file lost under the download, the pieces counted as had
        // may not be on disk: no companion, and none from before, so the next open checks
        // the files themselves.
        std::error_code ec;
        std::filesystem::remove(Utf8Path(d->companionPath), ec);
    }
    std::lock_guard lock(mutex);
    d->companionUnsaved = !written;
    --d->pendingSaves;
    changed.notify_all();
}

void Kernel::HandleSaveResumeFailed(const lt::alert* a) {
    const auto* sf = static_cast<const lt::save_resume_data_failed_alert*>(a);
    std::lock_guard lock(mutex);
    auto it = byHandle.find(sf->handle);
    if (it == byHandle.end()) return;
    --it->second->pendingSaves;
    changed.notify_all();
}

void Kernel::HandleRemoved(const lt::alert* a) {
    const auto* ra = static_cast<const lt::torrent_removed_alert*>(a);
    std::lock_guard lock(mutex);
    for (auto it = byHandle.begin(); it != byHandle.end(); ++it) {
        auto& d = it->second;
        if (d->info && d->info->info_hashes() == ra->info_hashes && d->removed) {
            downloaders.erase(d->id);
            byHandle.erase(it);
            break;
        }
    }
    changed.notify_all();
}

void Kernel::HandleStateChanged(const lt::alert* a) {
    const auto* sc = static_cast<const lt::state_changed_alert*>(a);
    std::lock_guard lock(mutex);
    auto it = byHandle.find(sc->handle);
    if (it == byHandle.end()) return;
    Downloader& d = *it->second;
    // Callers wait on these states (a finished download, a check that ended): they hear
    // of one at once rather than at the next poll.
    m_refreshNow = true;
    if (sc->state == lt::torrent_status::checking_files) ++d.checkCount;
    // The recheck after a failed write has left its first step: every late failure has
    // been reported by now, so requesting pieces again is safe.
    if (d.recheckingAfterWrite && sc->prev_state == lt::torrent_status::checking_resume_data) {
        d.recheckingAfterWrite = false;
        d.handle.unset_flags(lt::torrent_flags::upload_mode);
    }
}

void Kernel::HandleFileError(const lt::alert* a) {
    const auto* fe = static_cast<const lt::file_error_alert*>(a);
    const std::string error = fe->error.message() + ": " + fe->filename();
    {
        std::lock_guard lock(mutex);
        auto it = byHandle.find(fe->handle);
        if (it == byHandle.end()) return;
        Downloader& d = *it->second;
        if (d.recheckingAfterWrite) return;  // the failure the user resumed from
        if (d.replacedPending) return;       // the lost file, being checked for
        // What follows a failed write (reading back data that never reached the disk) must
        // not hide it: the user can act on "disk full", not on "file too short".
        const bool write = fe->op != lt::operation_t::file_read;
        if (d.storageError.empty() || (write && !d.storageErrorIsWrite)) {
            d.storageError = error;
            d.storageErrorIsWrite = write;
        }
        // The disk threads report every block that failed; the log wants the failure once.
        if (d.lastFileError == error) return;
        d.lastFileError = error;
    }
    if (fe->op != lt::operation_t::file_read) LogWriteFailure(fe->filename(), fe->error.message());
}

void Kernel::HandleListen(const lt::alert* a) {
    const auto* la = static_cast<const lt::listen_succeeded_alert*>(a);
    if (la->socket_type != lt::socket_type_t::tcp) return;
    std::lock_guard lock(mutex);
    totals.port = static_cast<std::uint16_t>(la->port);
}

void Kernel::HandleSessionStats(const lt::alert* a) {
    const auto* ss = static_cast<const lt::session_stats_alert*>(a);
    const auto counters = ss->counters();
    const auto now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - m_lastStats).count();
    m_lastStats = now;
    std::lock_guard lock(mutex);
    totals.received = counters[m_idxReceived];
    totals.sent = counters[m_idxSent];
    totals.dhtNodes = static_cast<int>(counters[m_idxDhtNodes]);
    totals.dhtCachedNodes = static_cast<int>(counters[m_idxDhtCache]);
    if (seconds > 0.01) {
        totals.downloadRate = static_cast<int>((totals.received - m_lastReceived) / seconds);
        totals.uploadRate = static_cast<int>((totals.sent - m_lastSent) / seconds);
    }
    m_lastReceived = totals.received;
    m_lastSent = totals.sent;
}

void Kernel::HandleDhtStats(const lt::alert* a) {
    const auto* ds = static_cast<const lt::dht_stats_alert*>(a);
    int nodes = 0;
    for (const auto& b : ds->routing_table) nodes += b.num_nodes;
    std::lock_guard lock(mutex);
    if (nodes > totals.dhtNodes) totals.dhtNodes = nodes;
}

}  // namespace bt
