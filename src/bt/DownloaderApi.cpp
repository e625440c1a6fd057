// Opening, closing, pausing and resuming downloaders.

#include <filesystem>

#include <cerrno>

#include <libtorrent/add_torrent_params.hpp>

#include "bt/Companion.h"
#include "bt/DLBT.h"
#include "bt/Kernel.h"
#include "bt/TorrentLoader.h"
#include "platform/DurableFile.h"
#include "util/FileSystem.h"
#include "util/Log.h"
#include "util/Utf8Path.h"

namespace bt {
namespace {

constexpr auto kReleaseDeadline = std::chrono::seconds(5);

std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool ContentIsFolder(const lt::torrent_info& ti) {
    return ti.num_files() > 1 || ti.files().file_path(lt::file_index_t{0}) != ti.name();
}

// Without DLBT_OPEN_AT_CONTENT the save path is the folder that receives the content, or
// the content itself when it has the torrent's name. Either way libtorrent wants the
// folder above the content.
std::string SaveFolderFor(const std::string& savePath, const lt::torrent_info& ti) {
    const std::string path = WithoutTrailingSeparator(savePath);
    if (BaseName(path) != ti.name()) return path;
    std::error_code ec;
    const auto status = std::filesystem::status(Utf8Path(path), ec);
    if (ec || !std::filesystem::exists(status)) return path;
    const bool folder = ContentIsFolder(ti);
    if (!folder && std::filesystem::is_regular_file(status)) return WithoutTrailingSeparator(DirName(path));
    if (folder && std::filesystem::is_directory(status) && !FileExists(path + "/" + ti.name()))
        return WithoutTrailingSeparator(DirName(path));
    return path;
}

// Empty when the folder exists (or was made) and a file can be written in it.
std::string ProbeFolder(const std::string& folder) {
    if (qv::Failed(CreateDirectoryChain(folder))) return "save folder cannot be created: " + folder;
    // A file made there and dropped again: the one sure test of the rights.
    qv::platform::CDurableFile probe;
    if (const std::error_code ec = probe.Open(folder + "/.quorvia-probe")) {
        LogWriteFailure(folder, qv::HResultFromError(ec));
        return "save folder is not writable: " + folder;
    }
    probe.Discard();
    return {};
}

// The content lies at `contentPath`: the torrent's files are named from there. Only the top
// name changes (the single file, or the folder everything lies in); libtorrent keeps the
// torrent's own names for the info-hash and for peers.
bool NameContentAt(lt::torrent_info& ti, const std::string& contentPath) {
    const std::size_t cut = contentPath.find_last_of('/');
    if (cut == std::string::npos) return false;
    const std::string name = contentPath.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") return false;
    if (name == ti.name()) return true;
    const lt::file_storage& fs = ti.files();
    if (!ContentIsFolder(ti)) {
        ti.rename_file(lt::file_index_t{0}, name);
        return true;
    }
    const std::string top = ti.name() + "/";
    for (const lt::file_index_t f : fs.file_range()) {
        const std::string path = fs.file_path(f);
        if (path.compare(0, top.size(), top) == 0) ti.rename_file(f, name + "/" + path.substr(top.size()));
    }
    return true;
}

}  // namespace
}  // namespace bt

using namespace bt;

DLBT_HANDLE DLBT_Downloader_Initialize(const wchar_t* torrentFile, const wchar_t* savePath, int startPaused,
                                       int useCompanion, int sequential, int openFlags, int reserved2,
                                       int reserved3) {
    if ((openFlags & ~DLBT_OPEN_AT_CONTENT) || reserved2 || reserved3) return nullptr;
    const bool atContent = (openFlags & DLBT_OPEN_AT_CONTENT) != 0;
    const std::string torrentPath = Narrow(torrentFile);
    const std::string save = Narrow(savePath);
    if (torrentPath.empty() || save.empty()) return nullptr;

    std::shared_lock life(KernelLifeLock());
    auto& k = KernelInstance();
    if (!k) return nullptr;
    std::string error;
    auto ti = LoadTorrentFile(torrentPath, error);
    if (!ti) return nullptr;

    auto d = std::make_shared<Downloader>();
    d->id = NextHandleId();
    std::string contentPath;
    if (atContent) {
        contentPath = WithoutTrailingSeparator(save);
        if (!NameContentAt(*ti, contentPath)) return nullptr;
        d->savePath = WithoutTrailingSeparator(contentPath.substr(0, contentPath.find_last_of('/') + 1));
    } else {
        d->savePath = SaveFolderFor(save, *ti);
        contentPath = d->savePath + "/" + ti->name();
    }
    d->info = ti;
    d->companionPath = contentPath + ".dlbt";
    d->companionKey = PathKey(d->companionPath);
    d->companionLike = CompanionLikeContent(*ti, d->savePath);
    d->paused = startPaused != 0;
    d->folderError = ProbeFolder(d->savePath);

    lt::add_torrent_params resume;
    const bool loaded = useCompanion && LoadCompanion(d->companionPath, *ti, resume);

    // Everything that can refuse the torrent has been checked; the session adds it in the
    // background, so an opener never waits on a busy network thread. Until it has, the
    // downloader reads as checking; should the session still refuse it, as an error.
    std::lock_guard lock(k->mutex);
    if (k->FindByHash(ti->info_hashes().v1)) return nullptr;  // already open
    const bool resumed = SettleCompanions(*k, *d) && loaded;
    lt::add_torrent_params atp = resumed ? std::move(resume) : lt::add_torrent_params{};
    atp.ti = ti;
    atp.save_path = d->savePath;
    // The list and the shelf decide what runs; libtorrent's queue must not pause anything.
    atp.flags &= ~(lt::torrent_flags::auto_managed | lt::torrent_flags::paused |
                   lt::torrent_flags::upload_mode | lt::torrent_flags::seed_mode |
                   lt::torrent_flags::stop_when_ready | lt::torrent_flags::sequential_download);
    atp.flags |= lt::torrent_flags::duplicate_is_error;
    d->addedPaused = d->paused || !d->folderError.empty();
    if (d->addedPaused) atp.flags |= lt::torrent_flags::paused;
    if (sequential) atp.flags |= lt::torrent_flags::sequential_download;

    k->downloaders[d->id] = d;
    if (resumed && d->folderError.empty())
        k->AddAfterTopUp(d, std::move(atp));
    else
        k->session().async_add_torrent(std::move(atp));
    return ToHandle(d->id);
}

int DLBT_Downloader_Release(DLBT_HANDLE h, int deleteFiles) {
    std::shared_lock life(KernelLifeLock());
    auto& k = KernelInstance();
    if (!k) return -1;
    std::unique_lock lock(k->mutex);
    auto d = k->Find(h);
    if (!d) return -1;
    if (!d->adding && !d->handle.is_valid()) {
        k->downloaders.erase(d->id);  // the session refused it: nothing to let go of
        return 0;
    }
    if (!deleteFiles) {
        k->RequestSave(*d);
        k->WaitSaved(lock, *d, Clock::now() + kReleaseDeadline);
    }
    d->removed = true;
    const lt::torrent_handle handle = d->handle;
    lock.unlock();
    // Still being added: the alert thread removes it once the session has it.
    if (handle.is_valid())
        k->session().remove_torrent(handle, deleteFiles ? lt::session::delete_files : lt::remove_flags_t{});
    lock.lock();
    // Wait until the session has let go of the files, so the same torrent can be opened
    // again at once and a caller may move the data.
    const bool gone = k->changed.wait_until(lock, Clock::now() + kReleaseDeadline,
                                            [&] { return k->downloaders.count(d->id) == 0; });
    if (!gone) {
        k->downloaders.erase(d->id);
        k->byHandle.erase(handle);
    }
    const bool companionOurs = !d->companionOff;
    lock.unlock();
    if (deleteFiles && companionOurs) {
        std::error_code ec;
        std::filesystem::remove(Utf8Path(d->companionPath), ec);
    }
    return 0;
}

int DLBT_Downloader_Pause(DLBT_HANDLE h) {
    return WithDownloader(h, -1, [](Downloader& d) {
        d.paused = true;
        if (d.handle.is_valid()) d.handle.pause();  // else applied once the session has it
        return 0;
    });
}

int DLBT_Downloader_Resume(DLBT_HANDLE h) {
    return WithDownloader(h, -1, [](Downloader& d) {
        d.paused = false;
        // A storage error stops the torrent; resuming tries again (the user may have made room).
        if (!d.folderError.empty()) d.folderError = ProbeFolder(d.savePath);
        if (!d.folderError.empty()) return -1;
        const bool afterWrite = !d.storageError.empty() && d.storageErrorIsWrite;
        if (!d.storageError.empty() || d.status.errc) {
            d.storageError.clear();
            d.storageErrorIsWrite = false;
            d.lastFileError.clear();
            d.status.errc.clear();
            d.handle.clear_error();
        }
        if (afterWrite && d.handle.is_valid()) {
            // A piece can pass its hash from memory while the write of its blocks fails,
            // and libtorrent still counts it as had: only the files tell what reached the
            // disk. The alert thread lifts upload mode, which the failure set, once the
            // check has begun.
            d.recheckingAfterWrite = true;
            d.handle.force_recheck();
        }
        if (d.handle.is_valid()) d.handle.resume();
        return 0;
    });
}

int DLBT_Downloader_IsPaused(DLBT_HANDLE h) {
    return WithDownloader(h, -1, [](Downloader& d) { return d.paused ? 1 : 0; });
}
