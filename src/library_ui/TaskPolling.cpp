// The task engine's once-a-second step: finished downloads go onto the shelf, the others'
// rows are refreshed from the kernel's snapshot, and every minute the progress is saved.
#include <cinttypes>
#include <cstdio>

#include "bt/DLBT.h"
#include "library/Library.h"
#include "library_ui/ListSetup.h"
#include "library_ui/TaskEngine.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "ui/ProgressListCtrl.h"
#include "util/Format.h"

void CTaskEngine::PollTasks(bool listHidden) {
    for (int row = 0; row < m_list.GetItemCount();) {
        tag_TaskItem* item = TaskItemAt(row);
        if (!item || !item->hDownloader) {
            ++row;
            continue;
        }
        const int state = DLBT_Downloader_GetState(item->hDownloader);
        if ((state == DLBT_STATE_FINISHED || state == DLBT_STATE_SEEDING) && ShelveFinished(row, *item))
            continue;
        if (!listHidden) RefreshRow(row, item->hDownloader, state);
        ++row;
    }
}

// The row is gone when this returns true; a task missing from the file stays listed.
bool CTaskEngine::ShelveFinished(int row, tag_TaskItem& item) {
    tag_BookRecord book;
    if (!m_library.ShelveTask(item.id, false, &book)) return false;
    auto entry = std::make_unique<tag_BookItem>(MakeBookItem(book));
    // The finished downloader goes on seeding as the book's, while fewer than six do.
    if (SharingCount() < kSeedLimit)
        entry->hDownloader = item.hDownloader;
    else
        Close(item.hDownloader, false, item.torrent, nullptr);
    item.hDownloader = nullptr;
    m_list.DeleteItem(row);
    RemoveTaskItem(&item);
    tag_BookItem* added = AddBookItem(std::move(entry));
    emit bookShelved(book, added);
    PlayCompletionSound();
    return true;
}

void CTaskEngine::PlayCompletionSound() {
    // Read at this moment: the setting may have changed since start-up.
    if (!GetSwitch(TheIni(), Switch::SoundPrompt)) return;
    const std::string path = NotifySoundPath();
    emit completionSoundRequested(QString::fromStdString(path));
    m_sound.Play(path);
}

void CTaskEngine::RefreshRow(int row, DownloaderHandle h, int state) {
    // A download the kernel had to stop (disk full, folder not writable) shows as failed
    // rather than running; it shows as running again once it runs.
    const int picture = m_list.GetItemImage(row, TaskCol::kStatus);
    if (state == DLBT_STATE_ERROR && picture != 5)
        m_list.SetItemImage(row, TaskCol::kStatus, 5);
    else if (state != DLBT_STATE_ERROR && picture == 5)
        m_list.SetItemImage(row, TaskCol::kStatus, 0);
    const std::int64_t total = DLBT_Downloader_GetTotalFileSize(h);
    m_list.SetItemText(row, TaskCol::kSize, FormatSize(static_cast<std::uint64_t>(total)));
    const int speed = DLBT_Downloader_GetDownloadSpeed(h);
    if (state == DLBT_STATE_DOWNLOADING || state == DLBT_STATE_PAUSED || state == DLBT_STATE_FINISHED ||
        state == DLBT_STATE_SEEDING) {
        m_list.SetProgress(row, DLBT_Downloader_GetProgress(h), TaskCol::kProgress, false);
        const std::uint64_t left = static_cast<std::uint64_t>(total) -
                                   static_cast<std::uint64_t>(DLBT_Downloader_GetDownloadedBytes(h));
        std::string remaining;
        if (speed > 0 && left != ~std::uint64_t{0})
            remaining = FormatHms(static_cast<std::uint32_t>(left / static_cast<std::uint64_t>(speed)));
        m_list.SetItemText(row, TaskCol::kLeft, remaining);
    }
    m_list.SetItemText(row, TaskCol::kSpeed,
                       FormatSize(static_cast<std::uint64_t>(static_cast<std::int64_t>(speed))) + "/s");
    int peers = 0, seeds = 0;
    DLBT_Downloader_GetPeerNums(h, &peers, nullptr, &seeds, nullptr, nullptr, nullptr);
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", seeds, peers);
    m_list.SetItemText(row, TaskCol::kSeeds, text);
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
        for (int row = 0; row < m_list.GetItemCount(); ++row) {
            const tag_TaskItem* item = TaskItemAt(row);
            if (item && item->hDownloader)
                progress.emplace_back(item->id, DLBT_Downloader_GetProgress(item->hDownloader));
        }
        m_library.SaveTaskProgress(progress);
    } else {
        ++m_saveCounter;
    }
}
