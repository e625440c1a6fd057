#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "library/LibraryRecords.h"
#include "ui/SoundPlayer.h"
#include "ui/WakeTarget.h"

class CLibrary;
class CProgressListCtrl;
class CWorkQueue;
class QWidget;

// The message of a new task the kernel refuses.
inline constexpr const char* kStartFailedMessage = "启动下载失败！相同的文件可能已经存在或者文件损坏！";

// Turns library entries into kernel downloaders and back: starts, restores, pauses,
// resumes, stops and deletes downloads, polls them once a second, moves finished ones
// onto the shelf with a sound and keeps at most six books seeding. It owns the task
// list's rows and their entries, the book entries, and every downloader handle.
//
// Nothing here waits on the kernel: downloaders open at once, and they are closed by a
// worker; what must follow a close (moving the data into the recycle bin or another
// category, opening the torrent again) runs here once the worker reports it done.
class CTaskEngine : public QObject {
    Q_OBJECT
public:
    static constexpr int kSeedLimit = 6;
    static constexpr int kSaveEvery = 60;  // poll ticks between progress saves

    // `messageParent` owns the message boxes.
    CTaskEngine(CLibrary& library, CProgressListCtrl& taskList, QWidget* messageParent = nullptr);
    ~CTaskEngine() override;

    // 1 started, 0 refused (a new task's refusal is shown to the user; no row is added).
    int StartTask(const std::string& id, const std::string& torrent, const std::string& author,
                  const std::string& bookName, const std::string& type, int isNew, const std::string& bookID);
    // The task records of the library: "0" started again, others listed as they were.
    void RestoreTasks();
    // The selected task rows, in ascending order.
    void PauseTasks();
    void ResumeTasks();
    void StopTasks();
    void DeleteTasks();
    void PollTasks(bool listHidden);
    // Steps 1 to 3 of the poll timer: polling and the progress save every 60th tick.
    void Tick(bool panelVisible, bool taskListVisible);
    int SaveCounter() const { return m_saveCounter; }

    // Gives `item` a downloader when fewer than six books seed, its torrent and its
    // content exist, no other entry is the same book and it is not in the recycle bin.
    void StartSeeding(tag_BookItem& item);
    // Closes the book's downloader (or those of other entries of the same book), then
    // runs `then` on this thread; at once when there was none to close.
    void StopSeeding(tag_BookItem& item, bool deleteFiles, std::function<void()> then);
    // The exit step: closes every downloader (waiting for it) and frees every entry.
    void ReleaseAllDownloaders();

    CProgressListCtrl& TaskList() { return m_list; }
    tag_TaskItem* TaskItemAt(int row) const;
    const std::vector<std::unique_ptr<tag_TaskItem>>& TaskItems() const { return m_tasks; }

    // Book entries: the book list's rows and the books kept open for seeding.
    const std::vector<std::unique_ptr<tag_BookItem>>& BookItems() const { return m_books; }
    tag_BookItem* AddBookItem(std::unique_ptr<tag_BookItem> item);
    void FreeBookItem(const tag_BookItem* item);
    // Frees the entries that hold no downloader (the rows of a list about to be refilled).
    void FreeIdleBookItems();
    int SharingCount() const;
    bool HasBookItem(const tag_BookItem* item) const;

    // Closes still under way (tests and the exit wait for them).
    int PendingReleases() const;
    void WaitForReleases();

signals:
    // A task became a book (finished, or deleted into the recycle bin); `item` is its entry.
    void bookShelved(const tag_BookRecord& book, tag_BookItem* item);
    // The completion sound was asked for (soundPrompt is 1); `path` is what is played.
    void completionSoundRequested(const QString& path);

private:
    DownloaderHandle OpenTask(const std::string& torrent, const std::string& type) const;
    int AppendRow(std::unique_ptr<tag_TaskItem> item, const std::string& bookName, const std::string& author,
                  int picture, const std::string& size, int progress);
    void RemoveTaskItem(const tag_TaskItem* item);
    tag_TaskItem* FindTask(const std::string& id) const;
    tag_BookItem* FindBookItem(const std::string& id) const;
    void ResumeRow(int row);
    bool ShelveFinished(int row, tag_TaskItem& item);
    void RefreshRow(int row, DownloaderHandle h, int state);
    void PlayCompletionSound();
    void Message(const std::string& text);

    // Closes `h` off this thread; `after` runs here once it is closed. While a torrent
    // is closing, opening it again waits for that (RunWhenClosed).
    void Close(DownloaderHandle h, bool deleteFiles, const std::string& torrent, std::function<void()> after);
    // Hands `h` to the releasing workers; `done` runs here once it is released.
    void Release(DownloaderHandle h, bool deleteFiles, std::function<void()> done);
    bool IsClosing(const std::string& torrent) const;
    struct WhenClosed {
        // kOpens opens the torrent again and is dropped at exit; kEvenAtExit finishes a
        // command (a delete) and runs at exit too.
        enum Kind { kOpens, kEvenAtExit };
        std::function<void()> action;
        Kind kind = kOpens;
    };
    void RunWhenClosed(const std::string& torrent, std::function<void()> action, WhenClosed::Kind kind);
    void OnReleasesFinished();

    CLibrary& m_library;
    CProgressListCtrl& m_list;
    QWidget* m_messageParent;
    std::vector<std::unique_ptr<tag_TaskItem>> m_tasks;
    std::vector<std::unique_ptr<tag_BookItem>> m_books;
    int m_saveCounter = 0;
    std::map<std::string, int> m_closing;  // torrent -> closes under way
    std::multimap<std::string, WhenClosed> m_whenClosed;
    bool m_exiting = false;
    CSoundPlayer m_sound;
    CWakeTarget m_releasesDone;  // before m_releaser: a late wake still finds it
    std::unique_ptr<CWorkQueue> m_releaser;
};
