#pragma once

// The session behind the DLBT_ functions. Internal to src/bt: the only place that holds
// libtorrent objects. One thread owns the alert queue; public calls read the snapshot
// it keeps under `mutex` and never wait on the network thread for a getter.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/alert.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include "bt/DLBT.h"
#include "bt/DirectDiskIo.h"

namespace bt {

using Clock = std::chrono::steady_clock;

struct PeerSnapshot {
    int downloadSpeed = 0;
    int uploadSpeed = 0;
    std::int64_t downloaded = 0;
    std::int64_t uploaded = 0;
    std::string ip;
    std::string client;
};

struct Downloader {
    std::uintptr_t id = 0;
    lt::torrent_handle handle;
    std::shared_ptr<const lt::torrent_info> info;
    std::string savePath;       // libtorrent's save path: the folder that holds the content
    std::string companionPath;  // content path + ".dlbt"
    std::string companionKey;   // companionPath as paths are compared (Companion.h)
    // Its content files named like a companion, as compared: what may clash with another's.
    std::vector<std::string> companionLike;
    // The companion path is a book's content file: never read, written or deleted.
    bool companionOff = false;
    lt::torrent_status status;  // last snapshot
    bool paused = false;        // what the caller asked for
    std::string storageError;   // non-empty: state error; the failure that stopped it
    bool storageErrorIsWrite = false;
    // Resumed after a failed write: its files are being checked again. Until that check
    // begins, file errors are late reports of the old failure (libtorrent finishes a
    // torrent's pending disk work first) and its resume data may count unwritten pieces.
    bool recheckingAfterWrite = false;
    std::string lastFileError;  // the last disk failure reported, logged once
    // A file was deleted or replaced under it while it downloaded (ReplacedFiles): what it
    // counts as had is not to be believed until a check that began after that. Until then
    // it reads as checking, its failures are that loss, and it writes no companion.
    bool replacedPending = false;
    int checksBeforeReplace = 0;  // checkCount when the loss was noticed
    int checkCount = 0;
    int pendingSaves = 0;
    Clock::time_point lastSaveRequest{};
    bool savedThisRun = false;         // a companion was asked for since it was opened
    Clock::time_point stalledSince{};  // downloading with no peer since then; {} when not
    Clock::time_point lastReannounce{};
    bool companionUnsaved = false;  // the last companion write failed: the next sweep retries
    bool removed = false;
    bool adding = true;        // until the session has answered the add
    bool addedPaused = false;  // how it was handed to the session
    std::string addError;      // the session refused the torrent
    std::string folderError;   // the save folder could not be made or written at open
    Clock::time_point peersWantedUntil{};
    std::vector<PeerSnapshot> peers;
    Clock::time_point filesWantedUntil{};
    std::vector<std::int64_t> fileBytesDone;
};

struct KernelTotals {
    std::uint16_t port = 0;
    bool dhtStarted = false;
    int dhtNodes = 0;
    int dhtCachedNodes = 0;
    std::int64_t received = 0;
    std::int64_t sent = 0;
    int downloadRate = 0;
    int uploadRate = 0;
};

class Kernel {
public:
    // `replaced` is what the disk back end reports (DirectDiskIo.h).
    Kernel(std::unique_ptr<lt::session> session, std::uint16_t requestedPort,
           std::shared_ptr<ReplacedFiles> replaced);
    ~Kernel();  // stops the alert thread and ends the session within a bounded time
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    lt::session& session() { return *m_session; }

    // Everything below `mutex` guards.
    std::mutex mutex;
    std::condition_variable changed;  // a save finished, a torrent left the session
    std::map<std::uintptr_t, std::shared_ptr<Downloader>> downloaders;
    std::unordered_map<lt::torrent_handle, std::shared_ptr<Downloader>> byHandle;
    KernelTotals totals;

    std::shared_ptr<Downloader> Find(DLBT_HANDLE h);                    // caller holds `mutex`
    std::shared_ptr<Downloader> FindByHash(const lt::sha1_hash& hash);  // caller holds `mutex`

    // Asks for the companion file of `d`; the alert thread writes it. Caller holds `mutex`.
    void RequestSave(Downloader& d);
    // Waits (caller holds `lock` on `mutex`) until `d` has no save pending or the deadline.
    bool WaitSaved(std::unique_lock<std::mutex>& lock, Downloader& d, Clock::time_point deadline);

    // Hands `d` to the session once the pieces its companion lacks have been looked for on
    // disk (CompanionTopUp.h), on a worker thread: the opener never waits for the reading.
    // Caller holds `mutex`.
    void AddAfterTopUp(std::shared_ptr<Downloader> d, lt::add_torrent_params atp);

    void SetPollInterval(std::chrono::milliseconds interval) {
        m_pollMs = static_cast<int>(interval.count());
    }

private:
    void Run();
    void RunTopUps();
    void Tick();
    void SaveCompanions(Clock::time_point now);
    void ReannounceStalled(Clock::time_point now);
    void RecheckReplaced();
    void RefreshWanted();
    void HandleAlert(lt::alert* a);
    void HandleAdded(const lt::alert* a);
    void HandleStateUpdate(const lt::alert* a);
    void HandleSaveResume(const lt::alert* a);
    void HandleSaveResumeFailed(const lt::alert* a);
    void HandleRemoved(const lt::alert* a);
    void HandleStateChanged(const lt::alert* a);
    void HandleFileError(const lt::alert* a);
    void HandleListen(const lt::alert* a);
    void HandleSessionStats(const lt::alert* a);
    void HandleDhtStats(const lt::alert* a);

    std::unique_ptr<lt::session> m_session;
    std::shared_ptr<ReplacedFiles> m_replaced;
    std::thread m_thread;
    // Companion top-ups waiting for the worker (under `mutex`); the worker starts with the first.
    std::deque<std::pair<std::shared_ptr<Downloader>, lt::add_torrent_params>> m_topUps;
    std::thread m_topUpThread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_pollMs{500};
    bool m_updatePending = false;
    bool m_refreshNow = false;  // a torrent changed state: its status is wanted before the next poll
    Clock::time_point m_lastTick{};
    Clock::time_point m_lastStats{};
    std::int64_t m_lastReceived = 0;
    std::int64_t m_lastSent = 0;
    int m_idxReceived = -1;
    int m_idxSent = -1;
    int m_idxDhtNodes = -1;
    int m_idxDhtCache = -1;
};

// The running kernel (null when not started) and the lock that keeps it alive: public
// calls hold it shared, start-up and shutdown exclusively.
std::shared_mutex& KernelLifeLock();
std::unique_ptr<Kernel>& KernelInstance();

// Runs `f` on the downloader of `h` under the kernel's lock; `fallback` when the kernel is
// not running or the handle is unknown.
template <typename R, typename F>
R WithDownloader(DLBT_HANDLE h, R fallback, F&& f) {
    std::shared_lock life(KernelLifeLock());
    auto& k = KernelInstance();
    if (!k) return fallback;
    std::lock_guard lock(k->mutex);
    auto d = k->Find(h);
    if (!d) return fallback;
    return f(*d);
}

// A new opaque handle value, never 0 and never reused in a run.
std::uintptr_t NextHandleId();
inline DLBT_HANDLE ToHandle(std::uintptr_t id) { return reinterpret_cast<DLBT_HANDLE>(id); }
inline std::uintptr_t FromHandle(DLBT_HANDLE h) { return reinterpret_cast<std::uintptr_t>(h); }

// Bumped by DLBT_Shutdown so that running torrent makes stop.
std::atomic<unsigned>& MakeGeneration();

// Wide text to UTF-8 (null gives empty) and back, and a copy into a caller's buffer
// (false when it does not fit).
std::string Narrow(const wchar_t* text);
bool CopyOut(const std::string& utf8, wchar_t* buffer, int bufferChars);

}  // namespace bt
