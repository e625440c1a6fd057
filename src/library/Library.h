#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/LibraryRecords.h"
#include "library/TaskState.h"
#include "util/ResultCodes.h"

class CXmlDocument;
class ILibraryWriter;

// The exact first content of a new library file.
inline constexpr const char* kLibraryFirstContent =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<DL><list></list></DL>\r\n";

enum class LibraryOpenStatus {
    kLoaded,              // an existing file was read
    kCreated,             // there was none; the first content was written and read
    kReplacedUnreadable,  // the old file did not parse: moved aside, first content written
    kUnreadable,          // it did not parse and could not be moved aside; left untouched
    kCannotCreate,        // there was none and none could be written
};

struct LibraryOpenResult {
    LibraryOpenStatus status = LibraryOpenStatus::kLoaded;
    std::string movedAsidePath;  // for kReplacedUnreadable
    std::string message;         // for the user; empty when all went well
};

// What the kernel knows of a new downloader, filled by the task engine from
// DLBT_Downloader_GetTotalFileSize, DLBT_Downloader_GetProgress and the torrent name.
struct TaskFigures {
    std::uint64_t totalSize = ~std::uint64_t{0};  // all ones: not known yet
    int progress = 0;
    std::string torrentName;  // UTF-8
    // Where the content goes; empty: the task's category folder + the torrent's name.
    std::string file;
};

// The library file download.xml: the unfinished tasks ("list"), the shelf ("fl") and
// the bookmarks of files that are not on the shelf ("bmList"). Every change is written
// back at once; a change that could not be written stays in memory, so the next save
// writes it too. Only the UI thread uses it.
class CLibrary {
public:
    CLibrary();
    ~CLibrary();
    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;

    // Creates the file when missing and loads it. `path` defaults to the program folder
    // + "download.xml". A file that does not parse is never overwritten: it is moved
    // aside as "download.xml.bad-<UTC time>" and the result says so.
    LibraryOpenResult Open(const std::string& path = {});
    // Saves a last time and drops the document.
    void Close();
    // Called once when saves of the library file start failing (again after a save
    // succeeded in between): the file and why, in words for the user. Whoever saved
    // (a record change, a keyed-list helper, the last save at exit) gets no other report.
    using SaveFailureHandler = std::function<void(const std::string& file, const std::string& reason)>;
    void SetSaveFailureHandler(SaveFailureHandler handler) { m_onSaveFailure = std::move(handler); }
    // Told the id of a shelf book after MarkBookRead or SetBookAttribute (the reader writes
    // "pn" and "bookmark" that way), so a list showing the book can follow at once.
    using BookChangeHandler = std::function<void(const std::string& id)>;
    // The key to remove it with.
    int AddBookChangeHandler(BookChangeHandler handler);
    void RemoveBookChangeHandler(int key);
    bool IsOpen() const;
    const std::string& GetPath() const { return m_path; }
    // The library document; an empty document before Open.
    CXmlDocument& Document() { return *m_doc; }
    const CXmlDocument& Document() const { return *m_doc; }

    void AddTaskRecord(const std::string& id, const std::string& torrent, const std::string& bookName,
                       const std::string& bookID, const std::string& author, const std::string& type,
                       const TaskFigures& figures);
    // Negative progress leaves it as it is; no state leaves the status.
    void SaveTaskState(const std::string& id, int progress, const std::optional<TaskState>& state);
    // SaveTaskState(id, progress, none) for many tasks with one save of the file.
    void SaveTaskProgress(const std::vector<std::pair<std::string, int>>& progress);
    // The first record with the id, as stored; none when there is none.
    std::optional<tag_TaskRecord> FindTaskRecord(const std::string& id) const;
    std::optional<tag_BookRecord> FindBookRecord(const std::string& id) const;
    // A finished task onto the shelf, taking over its file bookmark. 1 done (`book` holds
    // the new record), 0 no such task. Only the records change: content is the mover's.
    int ShelveTask(const std::string& id, tag_BookRecord* book = nullptr);
    // A deleted task into the recycle bin, its content now at `file` (where the mover put
    // it, or where it stayed).
    int RecycleTask(const std::string& id, const std::string& file, tag_BookRecord* book = nullptr);
    // The book filed under `category`, its content now at `file`. 1 done, 0 not found.
    int MoveBookRecord(const std::string& id, const std::string& category, const std::string& file);
    // The book's record goes (its files are the mover's). 1 done, 0 not found.
    int RemoveBookRecord(const std::string& id);
    void MarkBookRead(const std::string& id);

    // Bookmarks of files that are not on the shelf, keyed by the exact path.
    void GetFileBookmark(const std::string& file, std::string& page) const;
    void SetFileBookmark(const std::string& file, const std::string& page, int save);
    int RemoveFileBookmark(const std::string& file, int save);
    // Attributes of a shelf book ("bookmark", "pn", ...); an unknown id changes nothing.
    void GetBookAttribute(const std::string& id, const std::string& name, std::string& value) const;
    void SetBookAttribute(const std::string& id, const std::string& name, const std::string& value, int save);
    // Where the content of tasks and books lies (or will lie, for a download that has not
    // written it yet) that a move into `folder` could clash with: a move never gives its
    // content one of these names. Every path that names the folder's own name (a path's
    // lexically normal form keeps each name it has), so that a shelf of ten thousand
    // books is not copied for each move.
    std::vector<std::string> ContentPathsInto(const std::string& folder) const;
    // How many records (tasks and books) name `file` as their content, however each
    // spells it: a file owned by another record too is never moved or deleted for one.
    int ContentOwners(const std::string& file) const;
    // How many records (tasks and books) name exactly this .torrent file.
    int TorrentOwners(const std::string& torrent) const;
    // The id of the first shelf book whose "file" is exactly `file`; "" when none.
    std::string FindBookIdByFile(const std::string& file) const;

    // Does a share of the first save's work ahead, `items` records at a time, so that no
    // single save prints ten thousand books; false once nothing is left (the writer is then
    // asked to ready the snapshot's room).
    bool PrepareSave(int items);

    // 1 saved (or handed to the writer), 0 not (the failure handler has been told).
    [[nodiscard]] int Save();
    // Saves go to `writer` from now on (null: written at once again); Close waits for it.
    void SetWriter(ILibraryWriter* writer) { m_writer = writer; }
    // The writer's report of a save, on this library's thread.
    void ReportSave(const std::string& file, qv::HResult result);

private:
    bool HasRoot() const;
    void SaveChanges();
    // The task's record becomes a book of `type` whose content lies at `file`.
    int Shelve(const std::string& id, const std::string* type, const std::string* file, tag_BookRecord* book);
    void WatchSaves();
    void OnSaved(const std::string& file, qv::HResult result);

    std::unique_ptr<CXmlDocument> m_doc;
    std::string m_path;
    void BookChanged(const std::string& id);

    SaveFailureHandler m_onSaveFailure;
    bool m_saveFailing = false;
    bool m_watchingSaves = false;
    ILibraryWriter* m_writer = nullptr;
    bool m_roomReadied = false;  // the writer has been asked for the first snapshot's room
    std::map<int, BookChangeHandler> m_bookChangeHandlers;
    int m_nextHandlerKey = 1;
};

// The text telling the user that the library file could not be saved.
std::string LibrarySaveFailureText(const std::string& file, const std::string& reason);

// A fresh task key: the file time's high and low halves and a random remainder, "%d%d%d".
std::string MakeTaskId();

// Today's UTC date as "%04d-%02d-%02d".
std::string UtcDateText();
