#include "downloads/TaskEngine.h"

#include <algorithm>
#include <cstdlib>

#include "bt/DLBT.h"
#include "bt/TorrentSummary.h"
#include "library/Library.h"
#include "library/LibraryPaths.h"
#include "util/WorkQueue.h"
#include "xml/XmlDocument.h"

namespace {

// The staging names a record points at: a move that could not be put back left the
// content only there, and the clean-up at start must not take it.
std::vector<std::string> StagedContent(const CXmlDocument& doc) {
    std::vector<std::string> staged;
    for (const char* list : {"list", "fl"}) {
        ForEachListItem(doc, list, [&](const CXmlItemView& item) {
            const std::string_view file = item.View("file");
            if (file.find(kStagingPrefix) != std::string_view::npos) staged.emplace_back(file);
            return true;
        });
    }
    return staged;
}

}  // namespace

bool IsSameBook(const std::string& fileA, const std::string& torrentA, const std::string& fileB,
                const std::string& torrentB) {
    const auto trim = [](const std::string& s) {
        const auto b = s.find_first_not_of(" \t\r\n");
        if (b == std::string::npos) return std::string();
        return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
    };
    const std::string fa = trim(fileA), ta = trim(torrentA);
    return (!fa.empty() && fa == trim(fileB)) || (!ta.empty() && ta == trim(torrentB));
}

CTaskEngine::CTaskEngine(CLibrary& library, std::function<void()> wake)
    : m_library(library), m_stopOpening(std::make_shared<std::atomic<bool>>(false)) {
    // The kernel's release returns only once the companion file is written and the
    // session has let go of the files: seconds on a busy disk. Several run at once, and
    // every downloader asked to close is closed, even at the end.
    m_releaser = std::make_unique<CWorkQueue>(wake, 4, CWorkQueue::AtEnd::FinishQueued);
    // Opens read the torrent, the companion and probe the folder; one at a time, in the
    // list's order.
    m_opener = std::make_unique<CWorkQueue>(wake, 1, CWorkQueue::AtEnd::FinishQueued);
    m_mover = std::make_unique<CContentMover>(std::move(wake), StagedContent(m_library.Document()));
    m_bookChangeKey = m_library.AddBookChangeHandler(
        [this](const std::string& id) { Tell([&id](ITaskListener& l) { l.OnBookChanged(RecordId(id)); }); });
}

CTaskEngine::~CTaskEngine() {
    // Downloaders still open close with their files kept; nothing is run after them. The
    // workers are joined before anything else goes: their wake-ups post to this object.
    m_library.RemoveBookChangeHandler(m_bookChangeKey);
    m_exiting = true;
    *m_stopOpening = true;
    OpenRestoredTasks();  // skipped now, they end all the same
    m_opener->Drain();    // an open under way hands its downloader in to be closed
    m_mover->Exiting();
    m_mover->Drain();
    for (const auto& t : m_tasks)
        if (t->item.downloader) Close(std::move(t->item.downloader), t->item.torrent, nullptr);
    for (tag_BookItem& b : m_seeds) Close(std::move(b.downloader), b.torrent, nullptr);
    m_releaser.reset();
    m_mover.reset();
}

void CTaskEngine::AddListener(ITaskListener* listener) {
    m_thread.Check();
    m_listeners.push_back(listener);
}

void CTaskEngine::RemoveListener(ITaskListener* listener) {
    m_thread.Check();
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CTaskEngine::Tell(const std::function<void(ITaskListener&)>& call) {
    // A listener may add or remove listeners.
    const std::vector<ITaskListener*> listeners = m_listeners;
    for (ITaskListener* l : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), l) != m_listeners.end()) call(*l);
}

void CTaskEngine::Failure(const std::string& text) {
    if (!m_exiting) Tell([&text](ITaskListener& l) { l.OnFailure(text); });
}

// --- tasks ----------------------------------------------------------------------------

std::vector<RecordId> CTaskEngine::TaskIds() const {
    m_thread.Check();
    std::vector<RecordId> ids;
    ids.reserve(m_tasks.size());
    for (const auto& t : m_tasks) ids.push_back(t->item.id);
    return ids;
}

CTaskEngine::TaskEntry* CTaskEngine::FindTask(const RecordId& id) const {
    const auto it = m_taskById.find(id);
    return it == m_taskById.end() ? nullptr : it->second;
}

const TaskStatus* CTaskEngine::Task(const RecordId& id) const {
    m_thread.Check();
    const TaskEntry* task = FindTask(id);
    return task ? &task->status : nullptr;
}

DLBT_HANDLE CTaskEngine::TaskHandle(const RecordId& id) const {
    const TaskEntry* task = FindTask(id);
    return task ? task->item.downloader.Handle() : nullptr;
}

void CTaskEngine::AppendTask(std::unique_ptr<TaskEntry> task) {
    const RecordId id = task->item.id;
    m_taskById.emplace(id, task.get());
    m_tasks.push_back(std::move(task));
    Tell([&id](ITaskListener& l) { l.OnTaskAdded(id); });
}

void CTaskEngine::RemoveTask(const RecordId& id) {
    const TaskEntry* task = FindTask(id);
    const auto it =
        std::find_if(m_tasks.begin(), m_tasks.end(), [task](const auto& t) { return t.get() == task; });
    if (it == m_tasks.end()) return;
    m_taskById.erase(id);
    m_tasks.erase(it);
    Tell([&id](ITaskListener& l) { l.OnTaskRemoved(id); });
}

void CTaskEngine::SetState(TaskEntry& task, TaskState state) {
    task.status.state = state;
    task.status.open = static_cast<bool>(task.item.downloader);
    const RecordId id = task.item.id;
    Tell([&id](ITaskListener& l) { l.OnTaskChanged(id); });
}

// --- starting -------------------------------------------------------------------------

std::string CTaskEngine::NewContentPath(const std::string& torrent, const std::string& type,
                                        const std::string& id) const {
    TorrentSummary summary;
    std::string error;
    if (!ReadTorrentSummary(torrent, summary, error)) return {};
    // A category read from the library names a folder only when it is a known one.
    const std::string folder = GetCategoryFolder(type);
    const std::string name = ContentFileName(summary.name, id);
    const std::string path = folder + name;
    // What lies there without a record is joined (the kernel checks it: the same book
    // resumes); a name another record holds is never shared.
    if (m_library.ContentOwners(path) == 0) return path;
    const bool isFolder = summary.files.size() != 1 || summary.files[0].path != summary.name;
    return FreeContentPath(folder, name, isFolder, m_library.ContentPathsInto(folder));
}

std::optional<CDownloader> CTaskEngine::OpenTask(const tag_TaskItem& item) const {
    // The record says where the content lies: a task keeps the folder it was started in
    // whatever the save folder is now.
    if (!item.file.empty()) return CDownloader::OpenAt(item.torrent, item.file);
    return CDownloader::Open(item.torrent, GetCategoryFolder(item.type));
}

int CTaskEngine::StartTask(const std::string& idText, const std::string& torrent, const std::string& author,
                           const std::string& bookName, const std::string& type, int isNew,
                           const std::string& bookID) {
    m_thread.Check();
    const RecordId id(idText);
    if (FindTask(id)) {
        if (isNew) Failure(kStartFailedMessage);
        return 0;
    }
    auto task = std::make_unique<TaskEntry>();
    task->item.id = id;
    task->item.type = type;
    task->item.torrent = torrent;
    task->item.bookID = bookID;
    task->item.file = isNew ? NewContentPath(torrent, type, idText) : std::string();
    if (!isNew)
        if (auto rec = m_library.FindTaskRecord(idText)) task->item.file = rec->file;
    std::optional<CDownloader> d = task->item.file.empty() && isNew ? std::nullopt : OpenTask(task->item);
    if (!d) {
        if (isNew) Failure(kStartFailedMessage);
        return 0;
    }
    if (isNew) {
        TaskFigures figures;
        figures.totalSize = static_cast<std::uint64_t>(DLBT_Downloader_GetTotalFileSize(d->Handle()));
        figures.progress = std::max(0, DLBT_Downloader_GetProgress(d->Handle()));
        figures.torrentName = DownloaderTorrentName(d->Handle()).value_or(std::string());
        figures.file = task->item.file;
        m_library.AddTaskRecord(idText, torrent, bookName, bookID, author, type, figures);
    }
    task->item.downloader = std::move(*d);
    task->status.bookName = bookName;
    task->status.author = author;
    task->status.bookID = bookID;
    task->status.open = true;
    AppendTask(std::move(task));
    return 1;
}

void CTaskEngine::RestoreTasks(bool openLater) {
    m_thread.Check();
    std::set<std::string> seen;
    // Read in place: the records are taken apart into tasks as they come.
    ForEachListItem(m_library.Document(), "list", [&](const CXmlItemView& record) {
        tag_TaskRecord rec = TaskRecordOf(record);
        // Every command names a task by its id, and the library acts on the first record
        // of an id: a second record of the same id is left as it is in the file.
        if (!seen.insert(rec.id).second) return true;
        const bool restart = rec.status == "0";
        // Restarted, it shows as a new task does until its downloader reports figures.
        auto task = std::make_unique<TaskEntry>();
        task->status.state = restart ? TaskState::Running : StoredTaskState(rec.status);
        if (!restart) {
            task->status.storedSize = std::move(rec.size);
            task->status.progress = std::atoi(rec.progress.c_str());
        }
        task->item.id = RecordId(std::move(rec.id));
        task->item.type = std::move(rec.type);
        task->item.torrent = std::move(rec.torrent);
        task->item.bookID = rec.bookID;
        task->item.file = std::move(rec.file);
        task->status.bookName = std::move(rec.bookName);
        task->status.author = std::move(rec.author);
        task->status.bookID = std::move(rec.bookID);
        if (restart) OpenInBackground(*task, rec.size, std::atoi(rec.progress.c_str()));
        AppendTask(std::move(task));
        return true;
    });
    if (!openLater) OpenRestoredTasks();
}

void CTaskEngine::OpenRestoredTasks() {
    m_thread.Check();
    CWorkQueue::Jobs opens;
    opens.swap(m_restoredOpens);
    m_opener->PostAll(std::move(opens));
}

void CTaskEngine::OpenInBackground(TaskEntry& task, const std::string& storedSize, int storedProgress) {
    task.status.opening = true;
    ++m_closing[task.item.torrent];  // nothing else opens it or moves its data meanwhile
    // One record shared by the job and what follows it: a thousand of them at start-up.
    struct Open {
        RecordId id;
        std::string torrent, file, folder, size;
        int progress;
        DLBT_HANDLE opened = nullptr;
    };
    // The folder is read here: the worker never reads the settings.
    auto open = std::make_shared<Open>(Open{task.item.id, task.item.torrent, task.item.file,
                                            task.item.file.empty() ? GetCategoryFolder(task.item.type) : "",
                                            storedSize, storedProgress});
    m_restoredOpens.emplace_back(
        [open, stop = m_stopOpening] {
            if (*stop) return;
            open->opened = open->file.empty() ? OpenDownloader(open->torrent, open->folder)
                                              : OpenDownloaderAt(open->torrent, open->file);
        },
        [this, open] { OnOpened(open->id, open->torrent, open->opened, open->size, open->progress); });
}

void CTaskEngine::OnOpened(const RecordId& id, const std::string& torrent, DLBT_HANDLE h,
                           const std::string& storedSize, int storedProgress) {
    CDownloader opened(h);
    TaskEntry* task = FindTask(id);
    if (task && !task->status.opening) task = nullptr;  // another task of that id since
    if (task) task->status.opening = false;
    if (!opened) {
        // Refused: listed as failed; the file keeps "0", so the next start tries again.
        if (task && !m_exiting) {
            task->status.storedSize = storedSize;
            task->status.progress = storedProgress;
            SetState(*task,
                     task->status.state == TaskState::Stopped ? TaskState::Stopped : TaskState::Failed);
        }
    } else if (!task || m_exiting || task->status.state == TaskState::Stopped) {
        // Deleted or stopped while it opened, or the program is ending.
        Close(std::move(opened), torrent, nullptr);
    } else {
        task->item.downloader = std::move(opened);
        if (task->status.state == TaskState::Paused) DLBT_Downloader_Pause(task->item.downloader.Handle());
        SetState(*task, task->status.state);
    }
    Unbusy(torrent);
}

// --- commands on tasks ----------------------------------------------------------------

void CTaskEngine::PauseTasks(const std::vector<RecordId>& ids) {
    m_thread.Check();
    for (const RecordId& id : ids) {
        TaskEntry* task = FindTask(id);
        if (!task) continue;
        if (task->status.opening && task->status.state == TaskState::Running) {
            SetState(*task, TaskState::Paused);  // paused as soon as it is open
            continue;
        }
        const DLBT_HANDLE h = task->item.downloader.Handle();
        if (!h) continue;
        if (DLBT_Downloader_IsPaused(h) == 0) DLBT_Downloader_Pause(h);
        SetState(*task, TaskState::Paused);
    }
}

void CTaskEngine::ResumeTasks(const std::vector<RecordId>& ids) {
    m_thread.Check();
    for (const RecordId& id : ids)
        if (TaskEntry* task = FindTask(id)) ResumeTask(*task);
}

void CTaskEngine::ResumeTask(TaskEntry& task) {
    if (task.status.opening) {
        // Runs as soon as it is open.
        if (task.status.state == TaskState::Stopped)
            m_library.SaveTaskState(task.item.id.str(), -1, TaskState::Running);
        SetState(task, TaskState::Running);
        return;
    }
    if (const DLBT_HANDLE h = task.item.downloader.Handle()) {
        // Continue also retries a download the kernel stopped on a disk error.
        if (DLBT_Downloader_IsPaused(h) > 0 || DLBT_Downloader_GetState(h) == DLBT_STATE_ERROR)
            DLBT_Downloader_Resume(h);
        SetState(task, TaskState::Running);
        return;
    }
    if (IsClosing(task.item.torrent)) {
        // Stopped a moment ago: open it again once the kernel has let go of it.
        RunWhenClosed(
            task.item.torrent,
            [this, id = task.item.id] {
                TaskEntry* again = FindTask(id);
                if (again && !again->item.downloader) ResumeTask(*again);
            },
            WhenClosed::kOpens);
        return;
    }
    std::optional<CDownloader> d = OpenTask(task.item);
    if (!d) {
        SetState(task, TaskState::Failed);
        return;
    }
    task.item.downloader = std::move(*d);
    m_library.SaveTaskState(task.item.id.str(), -1, TaskState::Running);
    SetState(task, TaskState::Running);
}

void CTaskEngine::StopTasks(const std::vector<RecordId>& ids) {
    m_thread.Check();
    for (const RecordId& id : ids) {
        TaskEntry* task = FindTask(id);
        if (!task) continue;
        if (task->status.opening && task->status.state != TaskState::Stopped) {
            // Closed as soon as it is open; its stored progress stays.
            m_library.SaveTaskState(id.str(), -1, TaskState::Stopped);
            SetState(*task, TaskState::Stopped);
            continue;
        }
        if (!task->item.downloader) continue;
        const int progress = DLBT_Downloader_GetProgress(task->item.downloader.Handle());
        Close(std::move(task->item.downloader), task->item.torrent, nullptr);
        m_library.SaveTaskState(id.str(), progress, TaskState::Stopped);
        SetState(*task, TaskState::Stopped);
    }
}

// --- closing off the engine's thread -----------------------------------------------------

void CTaskEngine::Close(CDownloader d, const std::string& torrent, std::function<void()> after) {
    if (!d) {
        if (after) after();
        return;
    }
    ++m_closing[torrent];
    m_releaser->Post([h = d.Detach()] { CDownloader(h).Close(false); },
                     [this, torrent, after = std::move(after)] {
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

// --- lifetime -------------------------------------------------------------------------

void CTaskEngine::ReleaseAllDownloaders() {
    m_thread.Check();
    m_exiting = true;
    // Opens not begun are skipped (and end, so that what waits for them runs); one under
    // way hands its downloader in to be closed.
    *m_stopOpening = true;
    OpenRestoredTasks();
    m_opener->Drain();
    // Book moves not begun are dropped: their books stay where they are, and so do their
    // records; deleted tasks still reach the recycle bin.
    m_mover->Exiting();
    // Nothing opens again now; what earlier commands started is finished first.
    for (auto it = m_whenClosed.begin(); it != m_whenClosed.end();)
        it = it->second.kind == WhenClosed::kOpens ? m_whenClosed.erase(it) : std::next(it);
    WaitForReleases();
    for (const auto& t : m_tasks) Close(std::move(t->item.downloader), t->item.torrent, nullptr);
    m_tasks.clear();
    m_taskById.clear();
    Tell([](ITaskListener& l) { l.OnTasksCleared(); });
    for (tag_BookItem& b : m_seeds) Close(std::move(b.downloader), b.torrent, nullptr);
    m_seeds.clear();
    m_releaser->Drain();
    m_whenClosed.clear();
}

void CTaskEngine::OnReleasesFinished() {
    m_thread.Check();
    if (m_opener) m_opener->RunFinished();
    if (m_releaser) m_releaser->RunFinished();
    if (m_mover) m_mover->RunFinished();
}

int CTaskEngine::PendingOpens() const {
    m_thread.Check();
    return m_opener->Pending() + static_cast<int>(m_restoredOpens.size());
}

void CTaskEngine::WaitForOpens() {
    m_thread.Check();
    OpenRestoredTasks();  // whoever waits for them wants them open now
    m_opener->Drain();
}

int CTaskEngine::PendingReleases() const {
    m_thread.Check();
    return m_releaser->Pending() + m_mover->Pending();
}

void CTaskEngine::WaitForReleases() {
    m_thread.Check();
    // A finished close may start a move, and what follows a move may close again.
    while (PendingReleases() > 0) {
        m_releaser->Drain();
        m_mover->Drain();
    }
}
