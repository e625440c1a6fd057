/*
 * Keeps the library's records in an XML document loaded from a file, which is download.xml beside
 * the program unless a path is given: tasks under "list", shelved books under "fl" and bookmarks
 * under "bmList". Open loads the file, creates it when absent, and sets an unreadable one aside
 * under a stamped ".bad-" name before creating a fresh one. WatchSaves then routes save results to
 * OnSaved, which reports only the first failure of a streak. Record operations edit the document
 * and call SaveChanges, and Save hands the printed text to the writer when there is one. Book
 * edits notify registered handlers through BookChanged.
 */
#include "library/Library.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <unordered_map>

#include "library/LibraryPaths.h"
#include "library/LibraryWriter.h"
#include "util/AppPath.h"
#include "util/FileSystem.h"
#include "util/Format.h"
#include "util/TextCodec.h"
#include "util/UtcTime.h"
#include "util/Utf8Path.h"
#include "xml/XmlDocument.h"

namespace fs = std::filesystem;

namespace {

// A stamp with no separators that a file name could not hold, used to name a set-aside library
// file.
std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    const std::tm tm = UtcTime(now);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Temporary files of saves that a crash interrupted ("download.xml.tmp" + 16 hex digits).
void RemoveInterruptedSaves(const std::string& path) {
    // A bare file name has an empty directory part, so the current directory is scanned instead.
    const std::string dir = DirName(path).empty() ? "." : DirName(path);
    const std::string prefix = BaseName(path) + ".tmp";
    std::error_code ec;
    for (fs::directory_iterator it(Utf8Path(dir), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = PathUtf8(it->path().filename());
        // The name must be exactly the prefix plus 16 characters, all lowercase hex: for
        // download.xml, "download.xml.tmp" followed by 16 hex digits goes, while
        // "download.xml.tmp1" or an uppercase digit stays.
        if (name.size() != prefix.size() + 16 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.find_first_not_of("0123456789abcdef", prefix.size()) != std::string::npos) continue;
        std::error_code rec;
        // Only regular files are removed, and any error is ignored, so a leftover that cannot be
        // removed never stops Open.
        if (it->is_regular_file(rec)) fs::remove(it->path(), rec);
    }
}

CXmlNode ChildOrAppend(CXmlNode parent, const char* name) {
    CXmlNode child = parent.FindChild(name);
    // Appended as the last child when absent, so a library lacking a "list" or "fl" section gains
    // one on first use.
    if (!child.IsValid()) child = parent.InsertChildElement(parent.GetChildCount(), name);
    return child;
}

}  // namespace

CLibrary::CLibrary() : m_doc(std::make_unique<CXmlDocument>()) {}

CLibrary::~CLibrary() = default;

// The result keeps its default status when an existing file loads; only creation and recovery set
// one.
LibraryOpenResult CLibrary::Open(const std::string& path) {
    if (m_writer) m_writer->Flush();  // what the file held before is on disk first
    m_watchingSaves = false;
    m_path = path.empty() ? CIOUti::GetAppPath() + "download.xml" : path;
    // Cleared so that the next PrepareSave may ready room sized for the newly opened file.
    m_roomReadied = false;
    // The fresh document drops the old records and the old save observer until WatchSaves runs
    // again.
    m_doc = std::make_unique<CXmlDocument>();
    RemoveInterruptedSaves(m_path);
    LibraryOpenResult r;
    std::error_code ec;
    // A dangling symbolic link counts as present, so it takes the recovery path rather than being
    // written through.
    const bool existed = fs::exists(fs::symlink_status(Utf8Path(m_path), ec));
    if (!existed) {
        // Both the write and the reload must succeed; if either fails, saves are never watched, so
        // no failure is reported later beyond this message.
        if (qv::Failed(WriteFileAtomic(m_path, kLibraryFirstContent, qv::platform::kPrivateFileMode)) ||
            !m_doc->Load(m_path)) {
            r.status = LibraryOpenStatus::kCannotCreate;
            r.message = "无法创建书库文件“" + m_path + "”，下载和书架的记录将不会被保存。";
            return r;
        }
        r.status = LibraryOpenStatus::kCreated;
        WatchSaves();
        return r;
    }
    if (m_doc->Load(m_path)) {
        WatchSaves();
        return r;
    }

    std::string aside = m_path + ".bad-" + UtcStamp();
    // Two set-asides in the same second would share a stamp, so a counter follows: "-2", then
    // "-3", with the stamp taken again on each try.
    for (int n = 2; fs::exists(fs::symlink_status(Utf8Path(aside), ec)); ++n)
        aside = m_path + ".bad-" + UtcStamp() + "-" + std::to_string(n);
    // When the unreadable file cannot be moved aside, it is left as it is, nothing is written over
    // it and saves are not watched.
    if (fs::rename(Utf8Path(m_path), Utf8Path(aside), ec); ec) {
        r.status = LibraryOpenStatus::kUnreadable;
        r.message = "书库文件“" + m_path +
                    "”已损坏，无法读取，也无法另存。本次运行不会改动该文件，下载和书架的记录将不会被保存。";
        return r;
    }
    // Recreated only after the rename succeeded, so the unreadable content survives under the
    // set-aside name.
    if (qv::Failed(WriteFileAtomic(m_path, kLibraryFirstContent, qv::platform::kPrivateFileMode)) ||
        !m_doc->Load(m_path)) {
        r.status = LibraryOpenStatus::kCannotCreate;
        r.movedAsidePath = aside;
        r.message = "书库文件已损坏，原文件已另存为“" + aside +
                    "”，但无法新建书库文件，下载和书架的记录将不会被保存。";
        return r;
    }
    r.status = LibraryOpenStatus::kReplacedUnreadable;
    WatchSaves();
    r.movedAsidePath = aside;
    r.message = "书库文件已损坏，无法读取。原文件已另存为“" + aside + "”，并已新建一个空的书库文件。";
    return r;
}

void CLibrary::Close() {
    // Only a document with a root and a source path is saved, so a library that failed to open is
    // never written.
    if (IsOpen()) SaveChanges();
    if (m_writer) m_writer->Flush();  // the last save is on disk before the program goes on
    // Replacing the document drops its observer; clearing the flag keeps ReportSave silent as
    // well.
    m_doc = std::make_unique<CXmlDocument>();
    m_watchingSaves = false;
}

// Only a loaded library reports: when it could not be opened, Open's message has already
// told the user that nothing will be saved.
void CLibrary::WatchSaves() {
    // Each successful open starts a clean streak, so the first failure after it is reported.
    m_saveFailing = false;
    m_watchingSaves = true;
    // The observer holds this; the document belongs to the library and is replaced on Open and
    // Close, which drops the observer with it.
    m_doc->SetSaveObserver([this](const std::string& file, qv::HResult result) { OnSaved(file, result); });
}

// A message goes out only on the change from succeeding to failing, and any success rearms it:
// saves that go ok, fail, fail, ok, fail report twice.
void CLibrary::OnSaved(const std::string& file, qv::HResult result) {
    if (qv::Succeeded(result)) {
        m_saveFailing = false;
        return;
    }
    if (m_saveFailing) return;  // this streak has been reported
    m_saveFailing = true;
    if (m_onSaveFailure) m_onSaveFailure(file, FileErrorText(result));
}

// For the record operations, which return no save result: a failure has reached the
// failure handler through the document's observer.
void CLibrary::SaveChanges() { static_cast<void>(Save()); }

bool CLibrary::IsOpen() const { return HasRoot() && !m_doc->GetSourcePath().empty(); }

bool CLibrary::HasRoot() const { return m_doc->GetRoot().IsValid(); }

int CLibrary::Save() {
    const std::string& path = m_doc->GetSourcePath();
    // Without a writer, a source path or a root, the document saves itself.
    if (!m_writer || path.empty() || !HasRoot()) return m_doc->Save("");
    try {
        // Printed into the room the last written snapshot left.
        std::string text = m_writer->TakeBuffer();
        m_doc->ToText(text);
        // Returns 1 once the text is handed to the writer; the write's own outcome is not known at
        // this point.
        m_writer->Write(path, std::move(text));
    } catch (...) {
        ReportSave(path, qv::Result::OutOfMemory);  // only memory can run out on the way
        return 0;
    }
    return 1;
}

// True when the document could print ahead for the given number of items; otherwise, once per
// opened file, the writer is asked to ready room for the first snapshot, and the result is false.
bool CLibrary::PrepareSave(int items) {
    if (m_doc->PrintAhead(items)) return true;
    if (m_writer && !m_roomReadied) {
        // The first snapshot is printed into room the writer readied on its own thread.
        m_roomReadied = true;
        std::error_code ec;
        // When the size cannot be read, no room is readied, and the set flag keeps this from being
        // tried again before the next Open.
        const std::uintmax_t size = std::filesystem::file_size(Utf8Path(m_path), ec);
        // Room is the file size plus an eighth plus 4096 bytes: a file of 80000 bytes readies
        // 80000 + 10000 + 4096 = 94096.
        if (!ec) m_writer->ReadyRoom(static_cast<std::size_t>(size + size / 8 + 4096));
    }
    return false;
}

void CLibrary::ReportSave(const std::string& file, qv::HResult result) {
    // Failures Save detects itself share OnSaved's streak with the document's own reports; outside
    // a watched library they are dropped.
    if (m_watchingSaves) OnSaved(file, result);
}

std::string LibrarySaveFailureText(const std::string& file, const std::string& reason) {
    return "无法保存书库文件“" + file + "”：" + reason + "。本次的改动仍保留在程序中，下次保存时会再次写入。";
}

void CLibrary::AddTaskRecord(const std::string& id, const std::string& torrent, const std::string& bookName,
                             const std::string& bookID, const std::string& author, const std::string& type,
                             const TaskFigures& figures) {
    // Without a root there is no document for the record to live in, so nothing is added.
    if (!HasRoot()) return;
    CXmlNode list = ChildOrAppend(m_doc->GetRoot(), "list");
    CXmlNode task = list.InsertChildElement(list.GetChildCount(), "task");
    task.SetAttribute("id", id);
    task.SetAttribute("torrent", torrent);
    task.SetAttribute("bookName", bookName);
    task.SetAttribute("bookID", bookID);
    task.SetAttribute("author", author);
    task.SetAttribute("type", type);
    // A new task always starts with status "0".
    task.SetAttribute("status", "0");
    task.SetAttribute("size", FormatSize(figures.totalSize));
    task.SetAttribute("progress", std::to_string(figures.progress));
    // Without a file in the figures, the path is built from the type's category folder and a name
    // made from the torrent's name and the id.
    task.SetAttribute("file", figures.file.empty()
                                  ? GetCategoryFolder(type) + ContentFileName(figures.torrentName, id)
                                  : figures.file);
    SaveChanges();
}

void CLibrary::SaveTaskState(const std::string& id, int progress, const std::optional<TaskState>& state) {
    // An unknown id is ignored; a negative progress keeps the stored one and an empty state keeps
    // the status, so either can be updated alone.
    CXmlNode task = FindListItem(*m_doc, "list", "id", id);
    if (!task.IsValid()) return;
    if (state) task.SetAttribute("status", StoredStatus(*state));
    if (progress >= 0) task.SetAttribute("progress", std::to_string(progress));
    SaveChanges();
}

void CLibrary::SaveTaskProgress(const std::vector<std::pair<std::string, int>>& progress) {
    // One walk over the list: a thousand tasks looked up one by one cost a walk each.
    std::unordered_map<std::string, int> wanted;
    for (const auto& [id, value] : progress)
        if (value >= 0) wanted[id] = value;
    bool changed = false;
    const CXmlNode list = m_doc->GetRoot().FindChild("list");
    // The walk ends as soon as every wanted id has been found, so an update near the start of a
    // long list stops early.
    for (CXmlNode task = list.GetFirstChild(); task.IsValid() && !wanted.empty();
         task = task.GetNextSibling()) {
        if (!task.IsElement()) continue;
        const auto it = wanted.find(task.GetAttribute("id"));
        if (it == wanted.end()) continue;
        // An unchanged record keeps its printed text for the save.
        const std::string value = std::to_string(it->second);
        if (task.GetAttribute("progress") != value) task.SetAttribute("progress", value);
        // Erased so that only the first task with a given id takes the value.
        wanted.erase(it);
        changed = true;
    }
    if (changed) SaveChanges();
}

std::optional<tag_TaskRecord> CLibrary::FindTaskRecord(const std::string& id) const {
    std::optional<tag_TaskRecord> found;
    // Returning false stops the walk at the first match, so when ids repeat the first record wins.
    ForEachListItem(*m_doc, "list", [&](const CXmlItemView& item) {
        if (item.View("id") != id) return true;
        found = TaskRecordOf(item);
        return false;
    });
    return found;
}

std::optional<tag_BookRecord> CLibrary::FindBookRecord(const std::string& id) const {
    std::optional<tag_BookRecord> found;
    ForEachListItem(*m_doc, "fl", [&](const CXmlItemView& item) {
        if (item.View("id") != id) return true;
        found = BookRecordOf(item);
        return false;
    });
    return found;
}

int CLibrary::ShelveTask(const std::string& id, tag_BookRecord* book) {
    return Shelve(id, nullptr, nullptr, book);
}

int CLibrary::RecycleTask(const std::string& id, const std::string& file, tag_BookRecord* book) {
    const std::string type = kRecycleBin;
    return Shelve(id, &type, &file, book);
}

// Moves a task from "list" to "fl" with its attributes, today's UTC date and any bookmark kept
// under its file, then removes the task and saves once. A null type or file keeps the task's own.
// Returns 0 for an unknown id, 1 otherwise, and fills book when it is given.
int CLibrary::Shelve(const std::string& id, const std::string* type, const std::string* file,
                     tag_BookRecord* book) {
    CXmlNode list = m_doc->GetRoot().FindChild("list");
    CXmlNode task = FindListItem(*m_doc, "list", "id", id);
    if (!task.IsValid()) return 0;
    // Created only after the id check, so a missing task adds no empty shelf section.
    CXmlNode fl = ChildOrAppend(m_doc->GetRoot(), "fl");

    tag_BookRecord rec;
    rec.id = task.GetAttribute("id");
    rec.torrent = task.GetAttribute("torrent");
    rec.bookName = task.GetAttribute("bookName");
    rec.bookID = task.GetAttribute("bookID");
    rec.author = task.GetAttribute("author");
    rec.type = type ? *type : task.GetAttribute("type");
    const std::string taskFile = task.GetAttribute("file");
    rec.file = file ? *file : taskFile;
    rec.date = UtcDateText();

    CXmlNode f = fl.InsertChildElement(fl.GetChildCount(), "f");
    f.SetAttribute("id", rec.id);
    f.SetAttribute("torrent", rec.torrent);
    f.SetAttribute("bookName", rec.bookName);
    f.SetAttribute("bookID", rec.bookID);
    f.SetAttribute("author", rec.author);
    f.SetAttribute("type", rec.type);
    f.SetAttribute("file", rec.file);
    f.SetAttribute("date", rec.date);

    // The bookmark is looked up under the task's own file even when recycling gives a new one, and
    // is removed without a save, since SaveChanges follows.
    GetFileBookmark(taskFile, rec.bookmark);
    if (!rec.bookmark.empty()) {
        f.SetAttribute("bookmark", rec.bookmark);
        RemoveFileBookmark(taskFile, 0);
    }
    list.RemoveChild(task);
    SaveChanges();
    if (book) *book = rec;
    return 1;
}

int CLibrary::MoveBookRecord(const std::string& id, const std::string& category, const std::string& file) {
    CXmlNode f = FindListItem(*m_doc, "fl", "id", id);
    if (!f.IsValid()) return 0;
    f.SetAttribute("type", category);
    f.SetAttribute("file", file);
    SaveChanges();
    // Handlers are told only after a record changed; an unknown id returns 0 with no notice.
    BookChanged(id);
    return 1;
}

std::vector<std::string> CLibrary::ContentPathsInto(const std::string& folder) const {
    // Only the folder's last component is used, and it serves as a substring filter, so paths
    // elsewhere that merely contain that name are returned too.
    const std::string name = PathUtf8(Utf8Path(TrimTrailingSeparators(folder)).filename());
    std::vector<std::string> paths;
    // Read in place: a handle on each of ten thousand records costs more than the walk.
    for (const char* listName : {"list", "fl"}) {
        ForEachListItem(*m_doc, listName, [&](const CXmlItemView& item) {
            const std::string_view file = item.View("file");
            if (!file.empty() && file.find(name) != std::string_view::npos) paths.emplace_back(file);
            return true;
        });
    }
    return paths;
}

int CLibrary::RemoveBookRecord(const std::string& id) {
    CXmlNode fl = m_doc->GetRoot().FindChild("fl");
    CXmlNode f = FindListItem(*m_doc, "fl", "id", id);
    if (!f.IsValid()) return 0;
    fl.RemoveChild(f);
    SaveChanges();
    return 1;
}

int CLibrary::TorrentOwners(const std::string& torrent) const {
    if (torrent.empty()) return 0;
    int owners = 0;
    for (const char* listName : {"list", "fl"}) {
        ForEachListItem(*m_doc, listName, [&](const CXmlItemView& item) {
            // Exact matches only, in both tasks and books; an empty torrent has no owners.
            owners += item.View("torrent") == torrent;
            return true;
        });
    }
    return owners;
}

int CLibrary::ContentOwners(const std::string& file) const {
    if (TrimTrailingSeparators(file).empty()) return 0;
    // Compared after trimming and lexical normalising, so "a/./b/" matches "a/b"; symbolic links
    // are not resolved.
    const fs::path wanted = Utf8Path(TrimTrailingSeparators(file)).lexically_normal();
    const std::string name = PathUtf8(wanted.filename());
    int owners = 0;
    for (const char* listName : {"list", "fl"}) {
        ForEachListItem(*m_doc, listName, [&](const CXmlItemView& item) {
            const std::string_view f = item.View("file");
            // Only a path that holds the name can name the same file.
            if (f.empty() || f.find(name) == std::string_view::npos) return true;
            if (Utf8Path(TrimTrailingSeparators(std::string(f))).lexically_normal() == wanted) ++owners;
            return true;
        });
    }
    return owners;
}

void CLibrary::MarkBookRead(const std::string& id) {
    // Handlers are told even when no book matched the id.
    if (SetListItemAttribute(*m_doc, "fl", "id", id, "read", "1", 0, nullptr)) SaveChanges();
    BookChanged(id);
}

int CLibrary::AddBookChangeHandler(BookChangeHandler handler) {
    // Keys come from a counter that increases with each handler added.
    const int key = m_nextHandlerKey++;
    m_bookChangeHandlers.emplace(key, std::move(handler));
    return key;
}

void CLibrary::RemoveBookChangeHandler(int key) { m_bookChangeHandlers.erase(key); }

void CLibrary::BookChanged(const std::string& id) {
    // A handler may add or remove handlers.
    const auto handlers = m_bookChangeHandlers;
    for (const auto& [key, handler] : handlers)
        if (m_bookChangeHandlers.count(key)) handler(id);
}

void CLibrary::GetFileBookmark(const std::string& file, std::string& page) const {
    GetListItemAttribute(*m_doc, "bmList", "file", file, "page", page);
}

void CLibrary::SetFileBookmark(const std::string& file, const std::string& page, int save) {
    // Without a readable library there is nowhere to keep it; the file is left alone.
    if (!HasRoot()) return;
    CXmlNode root = m_doc->GetRoot();
    // A missing bookmark section is created and saved at once, even when save is 0.
    if (!root.FindChild("bmList").IsValid()) {
        root.InsertChildElement(root.GetChildCount(), "bmList");
        SaveChanges();
    }
    if (SetListItemAttribute(*m_doc, "bmList", "file", file, "page", page, 0, "f") && save) SaveChanges();
}

int CLibrary::RemoveFileBookmark(const std::string& file, int save) {
    // The removal stays in memory unless save is set; Shelve relies on this and saves once
    // afterwards.
    const int removed = RemoveListItem(*m_doc, "bmList", "file", file, 0);
    if (removed && save) SaveChanges();
    return removed;
}

void CLibrary::GetBookAttribute(const std::string& id, const std::string& name, std::string& value) const {
    GetListItemAttribute(*m_doc, "fl", "id", id, name, value);
}

void CLibrary::SetBookAttribute(const std::string& id, const std::string& name, const std::string& value,
                                int save) {
    if (SetListItemAttribute(*m_doc, "fl", "id", id, name, value, 0, nullptr) && save) SaveChanges();
    // Handlers are told whether or not a book with this id exists.
    BookChanged(id);
}

std::string CLibrary::FindBookIdByFile(const std::string& file) const {
    std::string id;
    GetListItemAttribute(*m_doc, "fl", "file", file, "id", id);
    return id;
}
