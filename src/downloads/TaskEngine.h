#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "downloads/ContentMover.h"
#include "downloads/TaskEntries.h"
#include "downloads/TaskQueries.h"
#include "library/LibraryRecords.h"
#include "util/ThreadAffinity.h"

class CLibrary;
class CWorkQueue;

// The message of a new task the kernel refuses.
inline constexpr const char* kStartFailedMessage = "启动下载失败！相同的文件可能已经存在或者文件损坏！";

// What the engine tells those who show it; each call comes after the change. Tasks and
// books are named by their record ids.
class ITaskListener {
public:
    virtual ~ITaskListener() = default;
    // A task was added at the end of the list, changed, or left the list.
    virtual void OnTaskAdded(const RecordId& /*id*/) {}
    virtual void OnTaskChanged(const RecordId& /*id*/) {}
    virtual void OnTaskRemoved(const RecordId& /*id*/) {}
    // Every task is gone (the exit step).
    virtual void OnTasksCleared() {}
    // A task became a book (finished, or deleted into the recycle bin); `seeding`: it
    // goes on sharing.
    virtual void OnBookShelved(const tag_BookRecord& /*book*/, bool /*seeding*/) {}
    // A book's record changed category (or a missing one was dropped: `book` is null);
    // its content lay at `formerFile` before.
    virtual void OnBookMoved(const RecordId& /*id*/, const tag_BookRecord* /*book*/,
                             const std::string& /*formerFile*/) {}
    // A book was deleted for good.
    virtual void OnBookDeleted(const RecordId& /*id*/) {}
    // A book's record or its busy mark changed (read, page count, bookmark, moving).
    virtual void OnBookChanged(const RecordId& /*id*/) {}
    // A move command has ended with every book moved; `took` is how long it ran.
    virtual void OnBooksMoved(int /*count*/, const std::string& /*category*/,
                              std::chrono::milliseconds /*took*/) {}
    // A download finished while soundPrompt is on.
    virtual void OnCompletionSound() {}
    // Something the user is told: a refused new task, content that could not be moved or
    // was left where it lies.
    virtual void OnFailure(const std::string& /*text*/) {}
};

// The downloads and the shelf, free of any window: turns library records into kernel
// downloaders and back; starts, restores, pauses, resumes, stops and deletes downloads,
// polls them once a tick, moves finished ones onto the shelf, keeps at most six books
// seeding, and moves, recycles and deletes books. Tasks and books are named by their
// record ids; the library file is the truth of where their content lies, and that is what
// the kernel is handed. Every move or delete of content goes through the one mover, which
// judges its source as deleting for good does and never takes a name another record or
// file holds. It knows nothing of windows: whoever drives it (the download page, the
// command line) shows what its listeners hear.
//
// Nothing here waits on the kernel or the disk for long: a new task's downloader opens at
// once, the restored ones are opened by a worker (a thousand opens read as many files),
// and they are closed by workers; content moves on the mover. What must follow (moving the
// data, opening the torrent again, the record) runs on the engine's thread once the worker
// has reported it done. Every call is made on that one thread.
class CTaskEngine {
public:
    static constexpr int kSeedLimit = 6;
    static constexpr int kSaveEvery = 60;  // poll ticks between progress saves

    // `wake` is called on a worker thread once a close, an open or a move has finished; it
    // must only arrange for OnReleasesFinished to run on the engine's thread.
    CTaskEngine(CLibrary& library, std::function<void()> wake);
    ~CTaskEngine();
    CTaskEngine(const CTaskEngine&) = delete;
    CTaskEngine& operator=(const CTaskEngine&) = delete;

    void AddListener(ITaskListener* listener);
    void RemoveListener(ITaskListener* listener);

    // --- tasks ---------------------------------------------------------------------------
    // 1 started, 0 refused (a new task's refusal is reported as a failure; no task is
    // added). A new task's content goes into its category's folder under the torrent's
    // name, or the first free name when another record holds that one.
    int StartTask(const std::string& id, const std::string& torrent, const std::string& author,
                  const std::string& bookName, const std::string& type, int isNew, const std::string& bookID);
    // The task records of the library: "0" started again where their record says their
    // content lies, others listed as they were. The tasks are listed at once; the "0" ones
    // get their downloaders as the worker opens them (a refused one then shows as failed),
    // from OpenRestoredTasks on: at once, or when `openLater` once the caller calls it (a
    // window, once its list is on screen).
    void RestoreTasks(bool openLater = false);
    void OpenRestoredTasks();
    // The commands on the given tasks, in the order given; unknown ids are skipped.
    void PauseTasks(const std::vector<RecordId>& ids);
    void ResumeTasks(const std::vector<RecordId>& ids);
    void StopTasks(const std::vector<RecordId>& ids);
    void DeleteTasks(const std::vector<RecordId>& ids);
    // Finished downloads go onto the shelf; the others are refreshed from the kernel
    // unless `listHidden` (nobody would see them).
    void PollTasks(bool listHidden);
    // One tick of the poll timer: polling and the progress save every 60th tick.
    void Tick(bool panelVisible, bool taskListVisible);
    int SaveCounter() const { return m_saveCounter; }

    int TaskCount() const { return static_cast<int>(m_tasks.size()); }
    // The tasks in list order.
    std::vector<RecordId> TaskIds() const;
    // Null for an unknown id.
    const TaskStatus* Task(const RecordId& id) const;
    // What the detail panes show of a task's downloader; none when it holds none.
    std::optional<DownloadFigures> Figures(const RecordId& id) const;
    std::vector<DownloaderPeer> Peers(const RecordId& id) const;
    std::vector<DownloadFile> Files(const RecordId& id) const;
    // Where the task's first file lies on disk, while it holds a downloader; else none.
    std::optional<std::string> ContentOnDisk(const RecordId& id) const;
    // The kernel's downloader of a task or a seeding book, null when it holds none: for
    // tests and benchmarks that watch the kernel itself (views ask the queries above).
    DLBT_HANDLE DownloaderOf(const RecordId& id) const;

    // --- books ---------------------------------------------------------------------------
    // The shelf's records of `category`, in file order (each id once).
    void ForEachBook(const std::string& category, const std::function<void(const tag_BookRecord&)>& fn) const;
    std::optional<tag_BookRecord> Book(const RecordId& id) const;
    // A book whose content is being moved or deleted takes no command.
    bool IsBookBusy(const RecordId& id) const { return m_busyBooks.count(id) != 0; }
    bool IsSeeding(const RecordId& id) const;
    int SharingCount() const { return static_cast<int>(m_seeds.size()); }
    // Marks the book read and gives the file to open; none when it is busy or unknown.
    std::optional<std::string> ReadBook(const RecordId& id);
    // Files the books under `category` (their content moves; one that is not the
    // library's to move stays where it lies, its record moves and the user is told).
    // Books already there, busy or unknown are passed over (an unknown one is reported
    // as moved, with no record, so that a view drops it).
    void MoveBooks(const std::vector<RecordId>& ids, const std::string& category);
    // Books in the recycle bin are deleted for good (their content, companion and
    // .torrent, inside the download root and owned by no other record); the others move
    // into the recycle bin.
    void DeleteBooks(const std::vector<RecordId>& ids);
    // The shelf's books in file order seed until six do (a book in the recycle bin, a busy
    // one, one without its files or a second entry of a book that seeds never does).
    void SeedShelf();

    // --- lifetime ------------------------------------------------------------------------
    // The exit step: closes every downloader (waiting for it) and forgets every task;
    // moves not started are dropped (their books stay where they are), the one under way
    // ends and its record follows.
    void ReleaseAllDownloaders();
    // Closes, opens and moves still under way (tests and the exit wait for them).
    int PendingReleases() const;
    void WaitForReleases();
    // Restored tasks still being opened (or waiting for OpenRestoredTasks).
    int PendingOpens() const;
    void WaitForOpens();
    // On the engine's thread, after `wake`: runs what follows the finished closes, opens
    // and moves.
    void OnReleasesFinished();

private:
    struct TaskEntry {
        tag_TaskItem item;
        TaskStatus status;
    };
    struct MoveCommand;

    TaskEntry* FindTask(const RecordId& id) const;
    DLBT_HANDLE TaskHandle(const RecordId& id) const;
    void AppendTask(std::unique_ptr<TaskEntry> task);
    void RemoveTask(const RecordId& id);
    void SetState(TaskEntry& task, TaskState state);
    void ResumeTask(TaskEntry& task);
    std::optional<CDownloader> OpenTask(const tag_TaskItem& item) const;
    std::string NewContentPath(const std::string& torrent, const std::string& type,
                               const std::string& id) const;
    void OpenInBackground(TaskEntry& task, const std::string& storedSize, int storedProgress);
    void OnOpened(const RecordId& id, const std::string& torrent, DLBT_HANDLE h,
                  const std::string& storedSize, int storedProgress);
    bool ShelveFinished(TaskEntry& task);
    void RecycleTask(const RecordId& id, const std::string& torrent,
                     const std::shared_ptr<MoveCommand>& report);
    void RefreshTask(TaskEntry& task, int kernelState);
    void PlayCompletionSound();
    void Failure(const std::string& text);
    void Tell(const std::function<void(ITaskListener&)>& call);

    tag_BookItem* FindSeed(const RecordId& id);
    void StartSeeding(const tag_BookRecord& book);
    // Closes the book's downloader (or those of other entries of the same book), then
    // runs `then` on this thread; at once when there was none to close.
    void StopSeeding(const RecordId& id, const std::string& file, const std::string& torrent,
                     std::function<void()> then);
    void SetBusy(const RecordId& id, bool busy);
    // Marks the books busy, then runs `step` on each once the kernel has let go of it.
    void RunOnBooks(const std::vector<tag_BookRecord>& books, const std::shared_ptr<MoveCommand>& command,
                    void (CTaskEngine::*step)(const RecordId&, const std::shared_ptr<MoveCommand>&));
    void MoveBookContent(const RecordId& id, const std::shared_ptr<MoveCommand>& command);
    void BookMoved(const RecordId& id, const std::shared_ptr<MoveCommand>& command,
                   const tag_BookRecord& before, const CContentMover::Outcome& moved);
    void DeleteBookForGood(const RecordId& id, const std::shared_ptr<MoveCommand>& command);
    void EndCommand(const std::shared_ptr<MoveCommand>& command);

    // Closes `d` off this thread; `after` runs here once it is closed. While a torrent
    // is closing, opening it again waits for that (RunWhenClosed).
    void Close(CDownloader d, const std::string& torrent, std::function<void()> after);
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

    CThreadAffinity m_thread{"CTaskEngine"};  // every call comes from the thread that made it
    CLibrary& m_library;
    std::vector<ITaskListener*> m_listeners;
    std::vector<std::unique_ptr<TaskEntry>> m_tasks;
    std::unordered_map<RecordId, TaskEntry*> m_taskById;
    std::vector<tag_BookItem> m_seeds;  // only books that seed
    std::set<RecordId> m_busyBooks;     // content moving or being deleted
    int m_saveCounter = 0;
    int m_bookChangeKey = 0;
    // torrent -> closes and opens under way: nothing else opens it or moves its data.
    std::map<std::string, int> m_closing;
    std::multimap<std::string, WhenClosed> m_whenClosed;
    bool m_exiting = false;
    std::unique_ptr<CWorkQueue> m_releaser;
    std::unique_ptr<CWorkQueue> m_opener;
    std::unique_ptr<CContentMover> m_mover;
    std::shared_ptr<std::atomic<bool>> m_stopOpening;  // the exit: opens not begun are skipped
    // The opens of restored tasks (job, what follows it), posted by OpenRestoredTasks.
    std::vector<std::pair<std::function<void()>, std::function<void()>>> m_restoredOpens;
};
