#include "downloads/TaskEngine.h"

#include <algorithm>
#include <cstdlib>

#include "bt/DLBT.h"
#include "bt/Downloader.h"
#include "library/ContentMove.h"
#include "library/Library.h"
#include "library/LibraryPaths.h"
#include "util/FileSystem.h"
#include "util/WorkQueue.h"
#include "xml/XmlDocument.h"

namespace {

// A stored status other than "0": 1..5 as they are; anything else is not running, so it
// shows as stopped.
TaskState StoredState(const std::string& status) {
    if (status.size() == 1 && status[0] >= '1' && status[0] <= '5')
        return static_cast<TaskState>(status[0] - '0');
    return TaskState::Stopped;
}

std::unique_ptr<TaskRow> MakeRow(DownloaderHandle h, const std::string& id, const std::string& type,
                                 const std::string& torrent, const std::string& bookID,
                                 const std::string& bookName, const std::string& author, TaskState state,
                                 const std::string& size, int progress) {
    auto row = std::make_unique<TaskRow>();
    row->item = tag_TaskItem{h, id, type, torrent, bookID};
    row->bookName = bookName;
    row->author = author;
    row->state = state;
    row->size = size;
    row->progress = progress;
    return row;
}

}  // namespace

CTaskEngine::CTaskEngine(CLibrary& library, std::function<void()> wake)
    : m_library(library), m_stopOpening(std::make_shared<std::atomic<bool>>(false)) {
    // The kernel's release returns only once the companion file is written and the
    // session has let go of the files: seconds on a busy disk. Several run at once, and
    // every downloader asked to close is closed, even at the end.
    m_releaser = std::make_unique<CWorkQueue>(wake, 4, CWorkQueue::AtEnd::FinishQueued);
    // Opens read the torrent, the companion and probe the folder; one at a time, in the
    // list's order.
    m_opener = std::make_unique<CWorkQueue>(wake, 1, CWorkQueue::AtEnd::FinishQueued);
    // Content moves into the recycle bin one at a time: two moves of the same name at
    // once could both find it free.
    m_mover = std::make_unique<CWorkQueue>(std::move(wake), 1, CWorkQueue::AtEnd::FinishQueued);
}

CTaskEngine::~CTaskEngine() {
    // Downloaders still open close with their files kept; nothing is run after them. The
    // worker is joined before anything else goes: its wake-ups post to this object.
    m_exiting = true;
    *m_stopOpening = true;
    OpenRestoredTasks();  // skipped now, they end all the same
    m_opener->Drain();    // an open under way hands its downloader in to be closed
    for (const auto& t : m_tasks)
        if (t->item.hDownloader) Release(t->item.hDownloader, false, nullptr);
    for (const auto& b : m_books)
        if (b->hDownloader) Release(b->hDownloader, false, nullptr);
    m_releaser.reset();
    m_mover.reset();
}

void CTaskEngine::AddListener(ITaskListener* listener) { m_listeners.push_back(listener); }

void CTaskEngine::RemoveListener(ITaskListener* listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CTaskEngine::Tell(const std::function<void(ITaskListener&)>& call) {
    // A listener may add or remove listeners.
    const std::vector<ITaskListener*> listeners = m_listeners;
    for (ITaskListener* l : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), l) != m_listeners.end()) call(*l);
}

// --- rows and entries -----------------------------------------------------------------

tag_TaskItem* CTaskEngine::TaskItemAt(int row) const {
    if (row < 0 || row >= TaskCount()) return nullptr;
    return &m_tasks[static_cast<std::size_t>(row)]->item;
}

int CTaskEngine::FindTaskRow(const std::string& id) const {
    for (std::size_t i = 0; i < m_tasks.size(); ++i)
        if (m_tasks[i]->item.id == id) return static_cast<int>(i);
    return -1;
}

void CTaskEngine::AppendRow(std::unique_ptr<TaskRow> row) {
    m_tasks.push_back(std::move(row));
    const int index = TaskCount() - 1;
    Tell([index](ITaskListener& l) { l.OnTaskAdded(index); });
}

void CTaskEngine::RemoveRow(int row) {
    m_tasks.erase(m_tasks.begin() + row);
    Tell([row](ITaskListener& l) { l.OnTaskRemoved(row); });
}

void CTaskEngine::SetState(int row, TaskState state) {
    m_tasks[static_cast<std::size_t>(row)]->state = state;
    Tell([row](ITaskListener& l) { l.OnTaskChanged(row); });
}

tag_BookItem* CTaskEngine::AddBookItem(std::unique_ptr<tag_BookItem> item) {
    m_books.push_back(std::move(item));
    return m_books.back().get();
}

void CTaskEngine::FreeBookItem(const tag_BookItem* item) {
    m_books.erase(
        std::remove_if(m_books.begin(), m_books.end(), [item](const auto& b) { return b.get() == item; }),
        m_books.end());
}

void CTaskEngine::FreeIdleBookItems() {
    m_books.erase(
        std::remove_if(m_books.begin(), m_books.end(), [](const auto& b) { return !b->hDownloader; }),
        m_books.end());
}

bool CTaskEngine::HasBookItem(const tag_BookItem* item) const {
    return std::any_of(m_books.begin(), m_books.end(), [item](const auto& b) { return b.get() == item; });
}

tag_BookItem* CTaskEngine::FindBookItem(const std::string& id) const {
    for (const auto& b : m_books)
        if (b->id == id) return b.get();
    return nullptr;
}

int CTaskEngine::SharingCount() const {
    return static_cast<int>(
        std::count_if(m_books.begin(), m_books.end(), [](const auto& b) { return b->hDownloader; }));
}

void CTaskEngine::Failure(const std::string& text) {
    if (!m_exiting) Tell([&text](ITaskListener& l) { l.OnFailure(text); });
}

void CTaskEngine::BookShelved(const tag_BookRecord& book, tag_BookItem* item) {
    Tell([&book, item](ITaskListener& l) { l.OnBookShelved(book, item); });
}

// --- starting -------------------------------------------------------------------------

DownloaderHandle CTaskEngine::OpenTask(const std::string& torrent, const std::string& type) const {
    // A category read from the library names a folder only when it is a known one.
    const std::string folder = GetCategoryFolder(type);
    return OpenDownloader(torrent, folder);
}

int CTaskEngine::StartTask(const std::string& id, const std::string& torrent, const std::string& author,
                           const std::string& bookName, const std::string& type, int isNew,
                           const std::string& bookID) {
    const DownloaderHandle h = OpenTask(torrent, type);
    if (!h) {
        if (isNew) Failure(kStartFailedMessage);
        return 0;
    }
    if (isNew) {
        TaskFigures figures;
        figures.totalSize = static_cast<std::uint64_t>(DLBT_Downloader_GetTotalFileSize(h));
        figures.progress = std::max(0, DLBT_Downloader_GetProgress(h));
        figures.torrentName = DownloaderTorrentName(h).value_or(std::string());
        m_library.AddTaskRecord(id, torrent, bookName, bookID, author, type, figures);
    }
    AppendRow(MakeRow(h, id, type, torrent, bookID, bookName, author, TaskState::Running, "", 0));
    return 1;
}

void CTaskEngine::RestoreTasks(bool openLater) {
    // A category's folder is asked for once, not once for each of a thousand tasks.
    std::map<std::string, std::string> folders;
    // Read in place: the records are taken apart into rows as they come.
    ForEachListItem(m_library.Document(), "list", [&](const CXmlItemView& item) {
        tag_TaskRecord rec = TaskRecordOf(item);
        const bool restart = rec.status == "0";
        // Restarted, it shows as a new task does until its downloader reports figures.
        auto row = std::make_unique<TaskRow>();
        row->state = restart ? TaskState::Running : StoredState(rec.status);
        if (!restart) {
            row->size = std::move(rec.size);
            row->progress = std::atoi(rec.progress.c_str());
        }
        row->item = tag_TaskItem{nullptr, std::move(rec.id), std::move(rec.type), std::move(rec.torrent),
                                 std::move(rec.bookID)};
        row->bookName = std::move(rec.bookName);
        row->author = std::move(rec.author);
        if (restart) {
            auto folder = folders.find(row->item.type);
            if (folder == folders.end())
                folder = folders.emplace(row->item.type, GetCategoryFolder(row->item.type)).first;
            OpenInBackground(*row, folder->second, rec.size, std::atoi(rec.progress.c_str()));
        }
        AppendRow(std::move(row));
        return true;
    });
    if (!openLater) OpenRestoredTasks();
}

void CTaskEngine::OpenRestoredTasks() {
    CWorkQueue::Jobs opens;
    opens.swap(m_restoredOpens);
    m_opener->PostAll(std::move(opens));
}

void CTaskEngine::OpenInBackground(TaskRow& task, const std::string& folder, const std::string& storedSize,
                                   int storedProgress) {
    task.opening = true;
    ++m_closing[task.item.torrent];  // nothing else opens it or moves its data meanwhile
    // One record shared by the job and what follows it: a thousand of them at start-up.
    struct Open {
        std::string id, torrent, folder, size;
        int progress;
        DownloaderHandle opened = nullptr;
    };
    auto open = std::make_shared<Open>(Open{task.item.id, task.item.torrent, folder, storedSize, storedProgress});
    m_restoredOpens.emplace_back(
        [open, stop = m_stopOpening] {
            if (!*stop) open->opened = OpenDownloader(open->torrent, open->folder);
        },
        [this, open] { OnOpened(open->id, open->torrent, open->opened, open->size, open->progress); });
}

void CTaskEngine::OnOpened(const std::string& id, const std::string& torrent, DownloaderHandle h,
                           const std::string& storedSize, int storedProgress) {
    int row = -1;
    for (std::size_t i = 0; i < m_tasks.size() && row < 0; ++i)
        if (m_tasks[i]->opening && m_tasks[i]->item.id == id) row = static_cast<int>(i);
    TaskRow* task = row >= 0 ? m_tasks[static_cast<std::size_t>(row)].get() : nullptr;
    if (task) task->opening = false;
    if (!h) {
        // Refused: listed as failed; the file keeps "0", so the next start tries again.
        if (task && !m_exiting) {
            task->size = storedSize;
            task->progress = storedProgress;
            SetState(row, task->state == TaskState::Stopped ? TaskState::Stopped : TaskState::Failed);
        }
    } else if (!task || m_exiting || task->state == TaskState::Stopped) {
        // Deleted or stopped while it opened, or the program is ending.
        Close(h, false, torrent, nullptr);
    } else {
        task->item.hDownloader = h;
        if (task->state == TaskState::Paused) DLBT_Downloader_Pause(h);
        Tell([row](ITaskListener& l) { l.OnTaskChanged(row); });
    }
    Unbusy(torrent);
}

// --- commands on the selected rows ---------------------------------------------------------

void CTaskEngine::PauseTasks(const std::vector<int>& rows) {
    for (int row : rows) {
        tag_TaskItem* item = TaskItemAt(row);
        if (item && m_tasks[static_cast<std::size_t>(row)]->opening &&
            m_tasks[static_cast<std::size_t>(row)]->state == TaskState::Running) {
            SetState(row, TaskState::Paused);  // paused as soon as it is open
            continue;
        }
        if (!item || !item->hDownloader) continue;
        if (DLBT_Downloader_IsPaused(item->hDownloader) == 0) DLBT_Downloader_Pause(item->hDownloader);
        SetState(row, TaskState::Paused);
    }
}

void CTaskEngine::ResumeTasks(const std::vector<int>& rows) {
    for (int row : rows) ResumeRow(row);
}

void CTaskEngine::ResumeRow(int row) {
    tag_TaskItem* item = TaskItemAt(row);
    if (!item) return;
    if (TaskRow& task = *m_tasks[static_cast<std::size_t>(row)]; task.opening) {
        // Runs as soon as it is open.
        if (task.state == TaskState::Stopped) m_library.SaveTaskState(item->id, -1, std::string("0"));
        SetState(row, TaskState::Running);
        return;
    }
    if (item->hDownloader) {
        // Continue also retries a download the kernel stopped on a disk error.
        if (DLBT_Downloader_IsPaused(item->hDownloader) > 0 ||
            DLBT_Downloader_GetState(item->hDownloader) == DLBT_STATE_ERROR)
            DLBT_Downloader_Resume(item->hDownloader);
        SetState(row, TaskState::Running);
        return;
    }
    if (IsClosing(item->torrent)) {
        // Stopped a moment ago: open it again once the kernel has let go of it.
        RunWhenClosed(
            item->torrent,
            [this, id = item->id] {
                const int again = FindTaskRow(id);
                if (again >= 0 && !TaskItemAt(again)->hDownloader) ResumeRow(again);
            },
            WhenClosed::kOpens);
        return;
    }
    const DownloaderHandle h = OpenTask(item->torrent, item->type);
    if (!h) {
        SetState(row, TaskState::Failed);
        return;
    }
    item->hDownloader = h;
    m_library.SaveTaskState(item->id, -1, std::string("0"));
    SetState(row, TaskState::Running);
}

void CTaskEngine::StopTasks(const std::vector<int>& rows) {
    for (int row : rows) {
        tag_TaskItem* item = TaskItemAt(row);
        if (item && m_tasks[static_cast<std::size_t>(row)]->opening &&
            m_tasks[static_cast<std::size_t>(row)]->state != TaskState::Stopped) {
            // Closed as soon as it is open; its stored progress stays.
            m_library.SaveTaskState(item->id, -1, std::string("1"));
            SetState(row, TaskState::Stopped);
            continue;
        }
        if (!item || !item->hDownloader) continue;
        const int progress = DLBT_Downloader_GetProgress(item->hDownloader);
        Close(item->hDownloader, false, item->torrent, nullptr);
        item->hDownloader = nullptr;
        m_library.SaveTaskState(item->id, progress, std::string("1"));
        SetState(row, TaskState::Stopped);
    }
}

void CTaskEngine::DeleteTasks(const std::vector<int>& given) {
    std::vector<int> rows;
    for (int row : given)
        if (TaskItemAt(row)) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // One report for the whole command, once every task has reached the recycle bin.
    struct Report {
        int pending = 0;
        std::vector<std::string> failures;
    };
    auto report = std::make_shared<Report>();
    report->pending = static_cast<int>(rows.size());
    // The record follows once the content has moved; the move (a copy, when the recycle
    // bin lies on another disk) runs on the mover, and the torrent stays busy meanwhile.
    struct Moved {
        FileMoveResult move;
        std::string newFile;
    };
    auto shelved = [this, report](const std::string& id, const Moved& moved) {
        tag_BookRecord book;
        if (m_library.ShelveRecycledTask(id, moved.newFile, &book)) {
            tag_BookItem* item = AddBookItem(std::make_unique<tag_BookItem>(MakeBookItem(book)));
            BookShelved(book, item);
            if (!moved.move.ok() && std::find(report->failures.begin(), report->failures.end(),
                                              moved.move.message) == report->failures.end())
                report->failures.push_back(moved.move.message);
        }
        if (--report->pending == 0 && !report->failures.empty()) {
            std::string text;
            for (const std::string& f : report->failures) text += (text.empty() ? "" : "\r\n") + f;
            Failure(text);
        }
    };
    auto shelve = [this, shelved](const std::string& id, const std::string& torrent) {
        auto moved = std::make_shared<Moved>();
        std::vector<std::string> reserved;
        if (!m_library.GetTaskMove(id, moved->newFile, reserved) || moved->newFile.empty()) {
            shelved(id, *moved);
            return;
        }
        ++m_closing[torrent];
        m_mover->Post(
            [moved, file = moved->newFile, folder = GetRecycleFolder(), reserved = std::move(reserved)] {
                moved->move = MoveContent(file, folder, moved->newFile, reserved);
            },
            [this, shelved, id, torrent, moved] {
                shelved(id, *moved);
                Unbusy(torrent);
            });
    };
    // The rows go first (from the last down, so that no remaining row moves before it
    // goes): a report shown below must not find them listed.
    std::vector<tag_TaskItem> gone;
    for (int row : rows) gone.push_back(*TaskItemAt(row));
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) RemoveRow(*it);
    for (const tag_TaskItem& item : gone) {
        if (item.hDownloader) {
            // The partly downloaded content moves only once the kernel has let go of it.
            Close(item.hDownloader, false, item.torrent,
                  [shelve, id = item.id, torrent = item.torrent] { shelve(id, torrent); });
        } else {
            // Stopped a moment ago, its release may still be writing the companion beside
            // the content: the content moves once that is done.
            RunWhenClosed(
                item.torrent, [shelve, id = item.id, torrent = item.torrent] { shelve(id, torrent); },
                WhenClosed::kEvenAtExit);
        }
    }
}

// --- seeding ------------------------------------------------------------------------

void CTaskEngine::StartSeeding(tag_BookItem& item) {
    // The book's own conditions first: a long shelf mostly fails them, and they cost no
    // walk over every entry.
    if (item.torrent.empty() || !FileExists(item.torrent)) return;
    if (item.file.empty() || !FileExists(item.file)) return;
    if (SharingCount() >= kSeedLimit) return;
    for (const auto& other : m_books)
        if (other.get() != &item && IsSameBook(*other, item)) return;
    std::string type;
    m_library.GetBookAttribute(item.id, "type", type);
    if (type == kRecycleBin) return;
    if (IsClosing(item.torrent)) {
        RunWhenClosed(
            item.torrent,
            [this, id = item.id] {
                if (tag_BookItem* again = FindBookItem(id); again && !again->hDownloader)
                    StartSeeding(*again);
            },
            WhenClosed::kOpens);
        return;
    }
    item.hDownloader = OpenDownloader(item.torrent, item.file);
}

void CTaskEngine::SeedShelf(const std::function<bool(const std::string& id)>& skip) {
    if (m_exiting) return;
    // Only this walk hands out downloaders meanwhile, so the count is kept as it goes.
    int sharing = SharingCount();
    ForEachListItem(m_library.Document(), "fl", [&](const CXmlItemView& record) {
        if (sharing >= kSeedLimit) return false;
        // Without a torrent or content it cannot seed: passed over unread (a long shelf
        // of books read and deleted).
        if (!record.Has("torrent") || !record.Has("file")) return true;
        const tag_BookRecord book = BookRecordOf(record);
        if (skip && skip(book.id)) return true;
        auto item = std::make_unique<tag_BookItem>(MakeBookItem(book));
        StartSeeding(*item);
        if (!item->hDownloader) return true;
        AddBookItem(std::move(item));
        ++sharing;
        return true;
    });
}

void CTaskEngine::StopSeeding(tag_BookItem& item, bool deleteFiles, std::function<void()> then) {
    std::vector<std::pair<DownloaderHandle, std::string>> closing;
    if (item.hDownloader) {
        closing.emplace_back(item.hDownloader, item.torrent);
        item.hDownloader = nullptr;
    } else {
        for (const auto& other : m_books) {
            if (other.get() == &item || !other->hDownloader || !IsSameBook(*other, item)) continue;
            closing.emplace_back(other->hDownloader, other->torrent);
            other->hDownloader = nullptr;
        }
    }
    if (closing.empty()) {
        if (then) then();
        return;
    }
    auto left = std::make_shared<std::size_t>(closing.size());
    auto after = std::make_shared<std::function<void()>>(std::move(then));
    for (const auto& [h, torrent] : closing) {
        Close(h, deleteFiles, torrent, [left, after] {
            if (--*left == 0 && *after) (*after)();
        });
    }
}

void CTaskEngine::ReleaseAllDownloaders() {
    m_exiting = true;
    // Opens not begun are skipped (and end, so that what waits for them runs); one under
    // way hands its downloader in to be closed.
    *m_stopOpening = true;
    OpenRestoredTasks();
    m_opener->Drain();
    // Nothing opens again now; what earlier commands started is finished first.
    for (auto it = m_whenClosed.begin(); it != m_whenClosed.end();)
        it = it->second.kind == WhenClosed::kOpens ? m_whenClosed.erase(it) : std::next(it);
    WaitForReleases();
    for (const auto& t : m_tasks)
        if (t->item.hDownloader) Close(t->item.hDownloader, false, t->item.torrent, nullptr);
    m_tasks.clear();
    Tell([](ITaskListener& l) { l.OnTasksCleared(); });
    for (const auto& b : m_books)
        if (b->hDownloader) Close(b->hDownloader, false, b->torrent, nullptr);
    m_books.clear();
    m_releaser->Drain();
    m_whenClosed.clear();
}

// --- closing off the window's thread ------------------------------------------------------

void CTaskEngine::Close(DownloaderHandle h, bool deleteFiles, const std::string& torrent,
                        std::function<void()> after) {
    ++m_closing[torrent];
    Release(h, deleteFiles, [this, torrent, after = std::move(after)] {
        if (after) after();
        Unbusy(torrent);
    });
}

void CTaskEngine::Unbusy(const std::string& torrent) {
    auto it = m_closing.find(torrent);
    if (it == m_closing.end() || --it->second > 0) return;
    m_closing.erase(it);
    auto range = m_whenClosed.equal_range(torrent);
    std::vector<std::function<void()>> actions;
    for (auto a = range.first; a != range.second; ++a) actions.push_back(std::move(a->second.action));
    m_whenClosed.erase(range.first, range.second);
    for (auto& a : actions) a();
}

bool CTaskEngine::IsClosing(const std::string& torrent) const { return m_closing.count(torrent) != 0; }

void CTaskEngine::RunWhenClosed(const std::string& torrent, std::function<void()> action,
                                WhenClosed::Kind kind) {
    if (!IsClosing(torrent)) {
        action();
        return;
    }
    m_whenClosed.emplace(torrent, WhenClosed{std::move(action), kind});
}

void CTaskEngine::Release(DownloaderHandle h, bool deleteFiles, std::function<void()> done) {
    m_releaser->Post([h, deleteFiles] { DLBT_Downloader_Release(h, deleteFiles ? 1 : 0); }, std::move(done));
}

void CTaskEngine::OnReleasesFinished() {
    if (m_opener) m_opener->RunFinished();
    if (m_releaser) m_releaser->RunFinished();
    if (m_mover) m_mover->RunFinished();
}

int CTaskEngine::PendingOpens() const {
    return m_opener->Pending() + static_cast<int>(m_restoredOpens.size());
}

void CTaskEngine::WaitForOpens() {
    OpenRestoredTasks();  // whoever waits for them wants them open now
    m_opener->Drain();
}

int CTaskEngine::PendingReleases() const { return m_releaser->Pending() + m_mover->Pending(); }

void CTaskEngine::WaitForReleases() {
    // A finished close may start a move, and what follows a move may close again.
    while (PendingReleases() > 0) {
        m_releaser->Drain();
        m_mover->Drain();
    }
}
