// The task engine's once-a-second step: finished downloads go onto the shelf, the others'
// rows are refreshed from the kernel's snapshot, and every minute the progress is saved.
#include <cinttypes>
#include <cstdio>

#include "bt/DLBT.h"
#include "downloads/TaskEngine.h"
#include "library/Library.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "util/Format.h"

void CTaskEngine::PollTasks(bool listHidden) {
    for (int row = 0; row < TaskCount();) {
        tag_TaskItem* item = TaskItemAt(row);
        if (!item->hDownloader) {
            ++row;
            continue;
        }
        const int state = DLBT_Downloader_GetState(item->hDownloader);
        if ((state == DLBT_STATE_FINISHED || state == DLBT_STATE_SEEDING) && ShelveFinished(row)) continue;
        if (!listHidden) RefreshRow(row, state);
        ++row;
    }
}

// The row is gone when this returns true; a task missing from the file stays listed.
bool CTaskEngine::ShelveFinished(int row) {
    tag_TaskItem& item = *TaskItemAt(row);
    tag_BookRecord book;
    if (!m_library.ShelveTask(item.id, false, &book)) return false;
    auto entry = std::make_unique<tag_BookItem>(MakeBookItem(book));
    // The finished downloader goes on seeding as the book's, while fewer than six do.
    if (SharingCount() < kSeedLimit)
        entry->hDownloader = item.hDownloader;
    else
        Close(item.hDownloader, false, item.torrent, nullptr);
    item.hDownloader = nullptr;
    RemoveRow(row);
    tag_BookItem* added = AddBookItem(std::move(entry));
    BookShelved(book, added);
    PlayCompletionSound();
    return true;
}

void CTaskEngine::PlayCompletionSound() {
    // Read at this moment: the setting may have changed since start-up.
    if (!GetSwitch(TheIni(), Switch::SoundPrompt)) return;
    Tell([](ITaskListener& l) { l.OnCompletionSound(); });
}

void CTaskEngine::RefreshRow(int row, int kernelState) {
    TaskRow& task = *m_tasks[static_cast<std::size_t>(row)];
    const DownloaderHandle h = task.item.hDownloader;
    // A download the kernel had to stop (disk full, folder not writable) shows as failed
    // rather than running; it shows as running again once it runs.
    if (kernelState == DLBT_STATE_ERROR)
        task.state = TaskState::Failed;
    else if (task.state == TaskState::Failed)
        task.state = TaskState::Running;
    const std::int64_t total = DLBT_Downloader_GetTotalFileSize(h);
    task.size = FormatSize(static_cast<std::uint64_t>(total));
    const int speed = DLBT_Downloader_GetDownloadSpeed(h);
    if (kernelState == DLBT_STATE_DOWNLOADING || kernelState == DLBT_STATE_PAUSED ||
        kernelState == DLBT_STATE_FINISHED || kernelState == DLBT_STATE_SEEDING) {
        task.progress = DLBT_Downloader_GetProgress(h);
        const std::uint64_t left = static_cast<std::uint64_t>(total) -
                                   static_cast<std::uint64_t>(DLBT_Downloader_GetDownloadedBytes(h));
        task.left.clear();
        if (speed > 0 && left != ~std::uint64_t{0})
            task.left = FormatHms(static_cast<std::uint32_t>(left / static_cast<std::uint64_t>(speed)));
    }
    task.speed = FormatSize(static_cast<std::uint64_t>(static_cast<std::int64_t>(speed))) + "/s";
    int peers = 0, seeds = 0;
    DLBT_Downloader_GetPeerNums(h, &peers, nullptr, &seeds, nullptr, nullptr, nullptr);
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", seeds, peers);
    task.seeds = text;
    Tell([row](ITaskListener& l) { l.OnTaskChanged(row); });
}

void CTaskEngine::Tick(bool panelVisible, bool taskListVisible) {
    if (!panelVisible) {
        PollTasks(true);
        return;
    }
    PollTasks(!taskListVisible);
    if (m_saveCounter >= kSaveEvery) {
        m_saveCounter = 0;
        std::vector<std::pair<std::string, int>> progress;
        for (const auto& task : m_tasks)
            if (task->item.hDownloader)
                progress.emplace_back(task->item.id, DLBT_Downloader_GetProgress(task->item.hDownloader));
        m_library.SaveTaskProgress(progress);
    } else {
        ++m_saveCounter;
    }
}
