// Moves of content: deleted tasks into the recycle bin, books between categories and out
// of the recycle bin, books deleted for good. Each goes through the one mover once the
// kernel has let go of the files; the record follows once the content is in place.
#include <algorithm>
#include <chrono>

#include "downloads/TaskEngine.h"
#include "library/Library.h"
#include "library/LibraryPaths.h"

// One command: its books or tasks still under way, and what the user is told once the
// last is done.
struct CTaskEngine::MoveCommand {
    std::string category;
    bool booksMoved = false;  // a book move: OnBooksMoved when it ends without a word to say
    int pending = 0;
    int moved = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::vector<std::string> notes;
    void Add(const std::string& note) {
        if (!note.empty() && std::find(notes.begin(), notes.end(), note) == notes.end())
            notes.push_back(note);
    }
};

namespace {

// The content was not the library's to move: it stays, the record moves, and this says so.
std::string KeptNote(const std::string& bookName, const std::string& file, const std::string& category,
                     bool shared) {
    const std::string why =
        shared ? "也是另一条下载或图书记录的文件" : "不在下载文件夹“" + GetSaveFolder() + "”中";
    return "《" + bookName + "》的文件“" + file + "”" + why + "，没有移动，仍在原处；它的记录已转移到“" +
           category + "”。";
}

}  // namespace

void CTaskEngine::EndCommand(const std::shared_ptr<MoveCommand>& command) {
    if (--command->pending > 0 || m_exiting) return;
    if (!command->notes.empty()) {
        std::string text;
        for (const std::string& n : command->notes) text += (text.empty() ? "" : "\r\n") + n;
        Failure(text);
    } else if (command->booksMoved && command->moved > 0) {
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - command->started);
        Tell([&](ITaskListener& l) { l.OnBooksMoved(command->moved, command->category, took); });
    }
    // A book that stopped seeding, or went, leaves room for another.
    SeedShelf();
}

// --- tasks into the recycle bin ---------------------------------------------------------

void CTaskEngine::DeleteTasks(const std::vector<RecordId>& given) {
    m_thread.Check();
    std::vector<RecordId> ids;
    for (const RecordId& id : given)
        if (FindTask(id) && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    if (ids.empty()) return;
    // One report for the whole command, once every task has reached the recycle bin.
    auto command = std::make_shared<MoveCommand>();
    command->category = kRecycleBin;
    command->pending = static_cast<int>(ids.size());
    // The tasks leave the list first: a report shown below must not find them listed.
    std::vector<tag_TaskItem> gone;
    for (const RecordId& id : ids) {
        gone.push_back(std::move(FindTask(id)->item));
        gone.back().id = id;
        RemoveTask(id);
    }
    for (tag_TaskItem& item : gone) {
        const RecordId id = item.id;
        const std::string torrent = item.torrent;
        if (item.downloader) {
            // The partly downloaded content moves only once the kernel has let go of it.
            Close(std::move(item.downloader), torrent,
                  [this, id, torrent, command] { RecycleTask(id, torrent, command); });
        } else {
            // Stopped a moment ago, its release may still be writing the companion beside
            // the content: the content moves once that is done.
            RunWhenClosed(
                torrent, [this, id, torrent, command] { RecycleTask(id, torrent, command); },
                WhenClosed::kEvenAtExit);
        }
    }
}

void CTaskEngine::RecycleTask(const RecordId& id, const std::string& torrent,
                              const std::shared_ptr<MoveCommand>& command) {
    const std::optional<tag_TaskRecord> rec = m_library.FindTaskRecord(id.str());
    const auto shelve = [this, id, command](const std::string& file, const std::string& note) {
        tag_BookRecord book;
        if (m_library.RecycleTask(id.str(), file, &book)) {
            command->Add(note);
            Tell([&book](ITaskListener& l) { l.OnBookShelved(book, false); });
        }
        EndCommand(command);
    };
    if (!rec || rec->file.empty()) {
        shelve(rec ? rec->file : std::string(), {});
        return;
    }
    if (m_library.ContentOwners(rec->file) > 1) {
        shelve(rec->file, KeptNote(rec->bookName, rec->file, kRecycleBin, true));
        return;
    }
    // The torrent stays busy meanwhile: nothing opens it or moves its data.
    ++m_closing[torrent];
    const std::string recycle = GetRecycleFolder();
    m_mover->Move(rec->file, recycle, m_library.ContentPathsInto(recycle), CContentMover::AtExit::Finish,
                  [this, shelve, torrent, name = rec->bookName](const CContentMover::Outcome& moved) {
                      std::string note = moved.result.message;
                      if (moved.result.kept) note = KeptNote(name, moved.newPath, kRecycleBin, false);
                      shelve(moved.newPath, note);
                      Unbusy(torrent);
                  });
}

// --- books ----------------------------------------------------------------------------

void CTaskEngine::SetBusy(const RecordId& id, bool busy) {
    if (busy ? !m_busyBooks.insert(id).second : m_busyBooks.erase(id) == 0) return;
    Tell([&id](ITaskListener& l) { l.OnBookChanged(id); });
}

void CTaskEngine::MoveBooks(const std::vector<RecordId>& ids, const std::string& category) {
    m_thread.Check();
    auto command = std::make_shared<MoveCommand>();
    command->category = category;
    command->booksMoved = true;
    std::vector<tag_BookRecord> books;
    for (const RecordId& id : ids) {
        if (IsBookBusy(id)) continue;
        std::optional<tag_BookRecord> book = m_library.FindBookRecord(id.str());
        if (!book) {
            // Its record is gone: whoever lists it drops it.
            Tell([&id](ITaskListener& l) { l.OnBookMoved(id, nullptr, {}); });
            continue;
        }
        if (book->type == category) continue;
        books.push_back(std::move(*book));
    }
    RunOnBooks(books, command, &CTaskEngine::MoveBookContent);
}

void CTaskEngine::RunOnBooks(const std::vector<tag_BookRecord>& books,
                             const std::shared_ptr<MoveCommand>& command,
                             void (CTaskEngine::*step)(const RecordId&,
                                                       const std::shared_ptr<MoveCommand>&)) {
    command->pending = static_cast<int>(books.size());
    // All are marked busy first: a book without a downloader goes on (and may end) at once.
    for (const tag_BookRecord& book : books) SetBusy(RecordId(book.id), true);
    // The content is touched only once the kernel has let go of it; the kernel deletes
    // nothing itself.
    for (const tag_BookRecord& book : books)
        StopSeeding(RecordId(book.id), book.file, book.torrent,
                    [this, command, step, id = RecordId(book.id)] { (this->*step)(id, command); });
}

void CTaskEngine::MoveBookContent(const RecordId& id, const std::shared_ptr<MoveCommand>& command) {
    const std::optional<tag_BookRecord> book = m_library.FindBookRecord(id.str());
    if (!book) {
        SetBusy(id, false);
        Tell([&id](ITaskListener& l) { l.OnBookMoved(id, nullptr, {}); });
        EndCommand(command);
        return;
    }
    CContentMover::Outcome kept;
    kept.newPath = book->file;
    if (book->file.empty()) {
        BookMoved(id, command, *book, kept);
        return;
    }
    if (m_library.ContentOwners(book->file) > 1) {
        kept.result.kept = true;
        kept.result.message = KeptNote(book->bookName, book->file, command->category, true);
        BookMoved(id, command, *book, kept);
        return;
    }
    const std::string folder = GetCategoryFolder(command->category);
    m_mover->Move(book->file, folder, m_library.ContentPathsInto(folder), CContentMover::AtExit::Drop,
                  [this, id, command, before = *book](const CContentMover::Outcome& moved) {
                      BookMoved(id, command, before, moved);
                  });
}

void CTaskEngine::BookMoved(const RecordId& id, const std::shared_ptr<MoveCommand>& command,
                            const tag_BookRecord& before, const CContentMover::Outcome& moved) {
    SetBusy(id, false);
    if (moved.dropped) {
        // The exit came first: the book stays where it is.
    } else if (!moved.result.ok()) {
        // The book stays in its category; its record follows the content wherever it lies.
        command->Add(moved.result.message);
        if (moved.newPath != before.file) m_library.SetBookAttribute(id.str(), "file", moved.newPath, 1);
    } else if (m_library.MoveBookRecord(id.str(), command->category, moved.newPath)) {
        if (moved.result.kept)
            command->Add(moved.result.message.empty()
                             ? KeptNote(before.bookName, moved.newPath, command->category, false)
                             : moved.result.message);
        ++command->moved;
        const std::optional<tag_BookRecord> now = m_library.FindBookRecord(id.str());
        Tell([&](ITaskListener& l) { l.OnBookMoved(id, now ? &*now : nullptr, before.file); });
    } else {
        Tell([&](ITaskListener& l) { l.OnBookMoved(id, nullptr, before.file); });
    }
    EndCommand(command);
}

void CTaskEngine::DeleteBooks(const std::vector<RecordId>& ids) {
    m_thread.Check();
    std::vector<RecordId> toRecycle;
    auto command = std::make_shared<MoveCommand>();
    command->category = kRecycleBin;
    std::vector<tag_BookRecord> forGood;
    for (const RecordId& id : ids) {
        if (IsBookBusy(id)) continue;
        std::optional<tag_BookRecord> book = m_library.FindBookRecord(id.str());
        if (!book) {
            Tell([&id](ITaskListener& l) { l.OnBookDeleted(id); });
            continue;
        }
        if (book->type == kRecycleBin)
            forGood.push_back(std::move(*book));
        else
            toRecycle.push_back(id);
    }
    if (!toRecycle.empty()) MoveBooks(toRecycle, kRecycleBin);
    RunOnBooks(forGood, command, &CTaskEngine::DeleteBookForGood);
}

void CTaskEngine::DeleteBookForGood(const RecordId& id, const std::shared_ptr<MoveCommand>& command) {
    const std::optional<tag_BookRecord> book = m_library.FindBookRecord(id.str());
    if (!book) {
        SetBusy(id, false);
        Tell([&id](ITaskListener& l) { l.OnBookDeleted(id); });
        EndCommand(command);
        return;
    }
    // What another record also names stays for that record.
    const std::string file = m_library.ContentOwners(book->file) > 1 ? std::string() : book->file;
    const std::string torrent = m_library.TorrentOwners(book->torrent) > 1 ? std::string() : book->torrent;
    m_mover->Delete(file, torrent,
                    [this, id, command, name = book->bookName](const std::vector<std::string>& left) {
                        if (!left.empty()) {
                            std::string listed;
                            for (const std::string& path : left) listed += "\r\n" + path;
                            command->Add("《" + name + "》记录的以下文件不是下载文件夹“" + GetSaveFolder() +
                                         "”中的图书文件，没有删除：" + listed + "\r\n这本书已从书架上移除。");
                        }
                        m_library.RemoveBookRecord(id.str());
                        SetBusy(id, false);
                        Tell([&id](ITaskListener& l) { l.OnBookDeleted(id); });
                        EndCommand(command);
                    });
}
