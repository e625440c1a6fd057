#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/LibraryRecords.h"

class CLibrary;
class CWorkQueue;

// The message of a new task the kernel refuses.
inline constexpr const char* kStartFailedMessage = "启动下载失败！相同的文件可能已经存在或者文件损坏！";

// Where a task stands. The value is also the stored "status" code and the index of the
// task list's status picture: a stored code other than 0 is listed as it is.
enum class TaskState {
    Running = 0,  // a downloader is open (or the task starts again at the next start)
    Stopped = 1,  // stopped by the user; not started at start-up
    Stored2 = 2,  // codes no command writes, shown as stored
    Stored3 = 3,
    Paused = 4,  // the downloader stays open; never stored
    Failed = 5,  // the kernel refused or stopped it; never stored
};

// A task as the task list shows it.
struct TaskRow {
    tag_TaskItem item;  // the record's keys and the downloader, null when none is open
    std::string bookName;
    std::string author;
    TaskState state = TaskState::Running;
    std::string size;   // as FormatSize writes it; empty until known
    int progress = 0;   // percent
    std::string speed;  // "" until the first refresh, then "<size>/s"
    std::string left;   // time left as FormatHms, "" when unknown
    std::string seeds;  // "<connected seeds>/<connected peers>"
    // Restored as running, its downloader is still being opened by a worker; `state` is
    // what the user asked for meanwhile, applied once it is open.
    bool opening = false;
};

// What the engine tells those who show it. Rows are numbered as the engine keeps them;
// each call comes after the change.
class ITaskListener {
public:
    virtual ~ITaskListener() = default;
    virtual void OnTaskAdded(int /*row*/) {}
    virtual void OnTaskChanged(int /*row*/) {}
    virtual void OnTaskRemoved(int /*row*/) {}
    // Every row is gone (the exit step).
    virtual void OnTasksCleared() {}
    // A task became a book (finished, or deleted into the recycle bin); `item` is its entry.
    virtual void OnBookShelved(const tag_BookRecord& /*book*/, tag_BookItem* /*item*/) {}
    // A download finished while soundPrompt is on.
    virtual void OnCompletionSound() {}
    // Something the user is told: a refused new task, content that could not be moved.
    virtual void OnFailure(const std::string& /*text*/) {}
};

// Turns library entries into kernel downloaders and back: starts, restores, pauses,
// resumes, stops and deletes downloads, polls them once a tick, moves finished ones onto
// the shelf and keeps at most six books seeding. It owns the tasks and the book entries
// and every downloader handle; it knows nothing of windows, and whoever drives it (the
// download page, the command line) shows what its listeners hear.
//
// Nothing here waits on the kernel for long: a new task's downloader opens at once, the
// restored ones are opened by a worker (a thousand opens read as many files), and they
// are closed by a worker; what must follow a close or an open (moving the data into the
// recycle bin or another category, opening the torrent again) runs on the engine's thread
// once the worker has reported it done. Every call is made on that one thread.
class CTaskEngine {
public:
    static constexpr int kSeedLimit = 6;
    static constexpr int kSaveEvery = 60;  // poll ticks between progress saves

    // `wake` is called on a worker thread once a close or an open has finished; it must
    // only arrange for OnReleasesFinished to run on the engine's thread.
    CTaskEngine(CLibrary& library, std::function<void()> wake);
    ~CTaskEngine();
    CTaskEngine(const CTaskEngine&) = delete;
    CTaskEngine& operator=(const CTaskEngine&) = delete;

    void AddListener(ITaskListener* listener);
    void RemoveListener(ITaskListener* listener);

    // 1 started, 0 refused (a new task's refusal is reported as a failure; no row is added).
    int StartTask(const std::string& id, const std::string& torrent, const std::string& author,
                  const std::string& bookName, const std::string& type, int isNew, const std::string& bookID);
    // The task records of the library: "0" started again, others listed as they were. The
    // rows are listed at once; the "0" ones get their downloaders as the worker opens them
    // (a refused one then shows as failed), from OpenRestoredTasks on: at once, or when
    // `openLater` once the caller calls it (a window, once its list is on screen).
    void RestoreTasks(bool openLater = false);
    void OpenRestoredTasks();
    // The commands on the given rows (ascending; rows out of range are skipped).
    void PauseTasks(const std::vector<int>& rows);
    void ResumeTasks(const std::vector<int>& rows);
    void StopTasks(const std::vector<int>& rows);
    void DeleteTasks(const std::vector<int>& rows);
    // Finished downloads go onto the shelf; the other rows are refreshed from the kernel
    // unless `listHidden` (nobody would see them).
    void PollTasks(bool listHidden);
    // One tick of the poll timer: polling and the progress save every 60th tick.
    void Tick(bool panelVisible, bool taskListVisible);
    int SaveCounter() const { return m_saveCounter; }

    int TaskCount() const { return static_cast<int>(m_tasks.size()); }
    const TaskRow& Task(int row) const { return *m_tasks[static_cast<std::size_t>(row)]; }
    // Null when `row` is out of range.
    tag_TaskItem* TaskItemAt(int row) const;
    // -1 when no task has this id.
    int FindTaskRow(const std::string& id) const;

    // Gives `item` a downloader when fewer than six books seed, its torrent and its
    // content exist, no other entry is the same book and it is not in the recycle bin.
    void StartSeeding(tag_BookItem& item);
    // The shelf's books in file order seed until six do; `skip` names books to pass over
    // (content being moved). Only the entries that seed are kept: nothing lists the others.
    void SeedShelf(const std::function<bool(const std::string& id)>& skip = {});
    // Closes the book's downloader (or those of other entries of the same book), then
    // runs `then` on this thread; at once when there was none to close.
    void StopSeeding(tag_BookItem& item, bool deleteFiles, std::function<void()> then);
    // The exit step: closes every downloader (waiting for it) and frees every entry.
    void ReleaseAllDownloaders();

    // Book entries: the book list's rows and the books kept open for seeding.
    const std::vector<std::unique_ptr<tag_BookItem>>& BookItems() const { return m_books; }
    tag_BookItem* AddBookItem(std::unique_ptr<tag_BookItem> item);
    void FreeBookItem(const tag_BookItem* item);
    // Frees the entries that hold no downloader (the rows of a list about to be refilled).
    void FreeIdleBookItems();
    int SharingCount() const;
    bool HasBookItem(const tag_BookItem* item) const;

    // Closes, and the recycle-bin moves of deleted tasks, still under way (tests and the
    // exit wait for them).
    int PendingReleases() const;
    void WaitForReleases();
    // Restored tasks still being opened (or waiting for OpenRestoredTasks).
    int PendingOpens() const;
    void WaitForOpens();
    // On the engine's thread, after `wake`: runs what follows the finished closes and opens.
    void OnReleasesFinished();

private:
    DownloaderHandle OpenTask(const std::string& torrent, const std::string& type) const;
    void AppendRow(std::unique_ptr<TaskRow> row);
    void RemoveRow(int row);
    void SetState(int row, TaskState state);
    tag_BookItem* FindBookItem(const std::string& id) const;
    void ResumeRow(int row);
    // Into `folder`; the record's size and progress are shown should the kernel refuse it.
    void OpenInBackground(TaskRow& task, const std::string& folder, const std::string& storedSize,
                          int storedProgress);
    void OnOpened(const std::string& id, const std::string& torrent, DownloaderHandle h,
                  const std::string& storedSize, int storedProgress);
    bool ShelveFinished(int row);
    void RefreshRow(int row, int kernelState);
    void PlayCompletionSound();
    void Failure(const std::string& text);
    void BookShelved(const tag_BookRecord& book, tag_BookItem* item);
    void Tell(const std::function<void(ITaskListener&)>& call);

    // Closes `h` off this thread; `after` runs here once it is closed. While a torrent
    // is closing, opening it again waits for that (RunWhenClosed).
    void Close(DownloaderHandle h, bool deleteFiles, const std::string& torrent, std::function<void()> after);
    // Hands `h` to the releasing workers; `done` runs here once it is released.
    void Release(DownloaderHandle h, bool deleteFiles, std::function<void()> done);
    bool IsClosing(const std::string& torrent) const;
    // One close or open of `torrent` is over; what waited for the last runs now.
    void Unbusy(const std::string& torrent);
    struct WhenClosed {
        // kOpens opens the torrent again and is dropped at exit; kEvenAtExit finishes a
        // command (a delete) and runs at exit too.
        enum Kind { kOpens, kEvenAtExit };
        std::function<void()> action;
        Kind kind = kOpens;
    };
    void RunWhenClosed(const std::string& torrent, std::function<void()> action, WhenClosed::Kind kind);

    CLibrary& m_library;
    std::vector<ITaskListener*> m_listeners;
    std::vector<std::unique_ptr<TaskRow>> m_tasks;
    std::vector<std::unique_ptr<tag_BookItem>> m_books;
    int m_saveCounter = 0;
    // torrent -> closes and opens under way: nothing else opens it or moves its data.
    std::map<std::string, int> m_closing;
    std::multimap<std::string, WhenClosed> m_whenClosed;
    bool m_exiting = false;
    std::unique_ptr<CWorkQueue> m_releaser;
    std::unique_ptr<CWorkQueue> m_opener;
    std::unique_ptr<CWorkQueue> m_mover;  // deleted tasks' content into the recycle bin
    std::shared_ptr<std::atomic<bool>> m_stopOpening;  // the exit: opens not begun are skipped
    // The opens of restored tasks (job, what follows it), posted by OpenRestoredTasks.
    std::vector<std::pair<std::function<void()>, std::function<void()>>> m_restoredOpens;
};
