// The task engine's once-a-second step: finished downloads go onto the shelf, the others
// are refreshed from the kernel's snapshot, and every minute the progress is saved. And
// what the detail panes ask of a task's downloader.
#include "bt/DLBT.h"
#include "downloads/TaskEngine.h"
#include "library/Library.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

void CTaskEngine::PollTasks(bool listHidden) {
    m_thread.Check();
    for (std::size_t i = 0; i < m_tasks.size();) {
        TaskEntry& task = *m_tasks[i];
        if (!task.item.downloader) {
            ++i;
            continue;
        }
        const int state = DLBT_Downloader_GetState(task.item.downloader.Handle());
        if ((state == DLBT_STATE_FINISHED || state == DLBT_STATE_SEEDING) && ShelveFinished(task)) continue;
        if (!listHidden) RefreshTask(task, state);
        ++i;
    }
}

// The task is gone when this returns true; a task missing from the file stays listed.
bool CTaskEngine::ShelveFinished(TaskEntry& task) {
    tag_BookRecord book;
    if (!m_library.ShelveTask(task.item.id.str(), &book)) return false;
    // The finished downloader goes on seeding as the book's, while fewer than six do.
    const bool seeding = SharingCount() < kSeedLimit && !IsBookBusy(task.item.id);
    if (seeding) {
        tag_BookItem seed;
        seed.downloader = std::move(task.item.downloader);
        seed.id = task.item.id;
        seed.file = book.file;
        seed.bookID = book.bookID;
        seed.torrent = book.torrent;
        m_seeds.push_back(std::move(seed));
    } else {
        Close(std::move(task.item.downloader), task.item.torrent, nullptr);
    }
    RemoveTask(RecordId(book.id));
    Tell([&book, seeding](ITaskListener& l) { l.OnBookShelved(book, seeding); });
    PlayCompletionSound();
    return true;
}

void CTaskEngine::PlayCompletionSound() {
    // Read at this moment: the setting may have changed since start-up.
    if (!GetSwitch(TheIni(), Switch::SoundPrompt)) return;
    Tell([](ITaskListener& l) { l.OnCompletionSound(); });
}

void CTaskEngine::RefreshTask(TaskEntry& task, int kernelState) {
    TaskStatus& status = task.status;
    const DLBT_HANDLE h = task.item.downloader.Handle();
    // A download the kernel had to stop (disk full, folder not writable) shows as failed
    // rather than running; it shows as running again once it runs.
    if (kernelState == DLBT_STATE_ERROR)
        status.state = TaskState::Failed;
    else if (status.state == TaskState::Failed)
        status.state = TaskState::Running;
    const std::int64_t total = DLBT_Downloader_GetTotalFileSize(h);
    status.totalBytes = static_cast<std::uint64_t>(total);
    const int speed = DLBT_Downloader_GetDownloadSpeed(h);
    if (kernelState == DLBT_STATE_DOWNLOADING || kernelState == DLBT_STATE_PAUSED ||
        kernelState == DLBT_STATE_FINISHED || kernelState == DLBT_STATE_SEEDING) {
        status.progress = DLBT_Downloader_GetProgress(h);
        const std::uint64_t left = static_cast<std::uint64_t>(total) -
                                   static_cast<std::uint64_t>(DLBT_Downloader_GetDownloadedBytes(h));
        status.secondsLeft.reset();
        if (speed > 0 && left != ~std::uint64_t{0})
            status.secondsLeft = static_cast<std::uint32_t>(left / static_cast<std::uint64_t>(speed));
    }
    status.downloadSpeed = speed;
    int peers = 0, seeds = 0;
    DLBT_Downloader_GetPeerNums(h, &peers, nullptr, &seeds, nullptr, nullptr, nullptr);
    status.connectedSeeds = seeds;
    status.connectedPeers = peers;
    status.open = true;
    const RecordId id = task.item.id;
    Tell([&id](ITaskListener& l) { l.OnTaskChanged(id); });
}

void CTaskEngine::Tick(bool panelVisible, bool taskListVisible) {
    m_thread.Check();
    if (!panelVisible) {
        PollTasks(true);
        return;
    }
    PollTasks(!taskListVisible);
    if (m_saveCounter >= kSaveEvery) {
        m_saveCounter = 0;
        std::vector<std::pair<std::string, int>> progress;
        for (const auto& task : m_tasks)
            if (task->item.downloader)
                progress.emplace_back(task->item.id.str(),
                                      DLBT_Downloader_GetProgress(task->item.downloader.Handle()));
        m_library.SaveTaskProgress(progress);
    } else {
        ++m_saveCounter;
    }
}

std::optional<DownloadFigures> CTaskEngine::Figures(const RecordId& id) const {
    m_thread.Check();
    const DLBT_HANDLE h = TaskHandle(id);
    if (!h) return std::nullopt;
    return ReadDownloadFigures(h);
}

std::vector<DownloaderPeer> CTaskEngine::Peers(const RecordId& id) const {
    m_thread.Check();
    const DLBT_HANDLE h = TaskHandle(id);
    return h ? DownloaderPeers(h) : std::vector<DownloaderPeer>();
}

std::vector<DownloadFile> CTaskEngine::Files(const RecordId& id) const {
    m_thread.Check();
    const DLBT_HANDLE h = TaskHandle(id);
    return h ? ReadDownloadFiles(h) : std::vector<DownloadFile>();
}

std::optional<std::string> CTaskEngine::ContentOnDisk(const RecordId& id) const {
    m_thread.Check();
    const DLBT_HANDLE h = TaskHandle(id);
    if (!h) return std::nullopt;
    return DownloaderFilePath(h, 0, true);
}

DLBT_HANDLE CTaskEngine::DownloaderOf(const RecordId& id) const {
    m_thread.Check();
    if (const DLBT_HANDLE h = TaskHandle(id)) return h;
    for (const tag_BookItem& seed : m_seeds)
        if (seed.id == id) return seed.downloader.Handle();
    return nullptr;
}
