/*
 * Converts between the library document's list items and plain record structs, and between stored
 * "status" codes and TaskState. Each reader walks one named list ("list", "fl" or "bmList")
 * through ForEachListItem and copies the attributes it needs, field by field, in the structs'
 * declared order.
 */
#include "library/LibraryRecords.h"

#include "library/TaskState.h"
#include "xml/XmlDocument.h"

// Running, Paused and Failed all fall through to "0", so a stored status cannot tell them apart.
const char* StoredStatus(TaskState state) {
    switch (state) {
        case TaskState::Stopped:
            return "1";
        case TaskState::Stored2:
            return "2";
        case TaskState::Stored3:
            return "3";
        case TaskState::Running:
        case TaskState::Paused:
        case TaskState::Failed:
            break;
    }
    return "0";
}

TaskState StoredTaskState(const std::string& status) {
    // Indexed by the status digit, so the order must match the codes: "4" gives kByCode[4],
    // Paused.
    static constexpr TaskState kByCode[] = {TaskState::Running, TaskState::Stopped, TaskState::Stored2,
                                            TaskState::Stored3, TaskState::Paused,  TaskState::Failed};
    // Exactly one character from '0' to '5' is accepted. "", "12", "6" or " 1" all fall back to
    // Stopped. Running round-trips through "0", but Paused and Failed come back as Running.
    if (status.size() == 1 && status[0] >= '0' && status[0] <= '5') return kByCode[status[0] - '0'];
    return TaskState::Stopped;
}

tag_TaskRecord TaskRecordOf(const CXmlItemView& n) {
    // Brace initialisation fills the fields in declaration order, so this list must keep the
    // struct's order: swapping two attributes would silently swap the fields.
    return {n.Get("id"),   n.Get("torrent"), n.Get("bookName"), n.Get("bookID"),   n.Get("author"),
            n.Get("type"), n.Get("status"),  n.Get("size"),     n.Get("progress"), n.Get("file")};
}

std::vector<tag_TaskRecord> ReadTaskRecords(const CXmlDocument& doc) {
    std::vector<tag_TaskRecord> out;
    // The callback returns true on every item, so the whole list is read.
    ForEachListItem(doc, "list", [&](const CXmlItemView& n) {
        out.push_back(TaskRecordOf(n));
        return true;
    });
    return out;
}

tag_BookRecord BookRecordOf(const CXmlItemView& n) {
    return {n.Get("id"),       n.Get("torrent"), n.Get("bookName"), n.Get("bookID"),
            n.Get("author"),   n.Get("type"),    n.Get("file"),     n.Get("date"),
            n.Get("bookmark"), n.Get("pn"),      n.Get("read")};
}

void ForEachBookRecord(const CXmlDocument& doc, const std::function<bool(const tag_BookRecord&)>& fn) {
    // fn's answer is passed straight back, so a false from it stops the walk early.
    ForEachListItem(doc, "fl", [&](const CXmlItemView& n) { return fn(BookRecordOf(n)); });
}

std::vector<tag_BookRecord> ReadBookRecords(const CXmlDocument& doc) {
    std::vector<tag_BookRecord> out;
    ForEachBookRecord(doc, [&](const tag_BookRecord& book) {
        out.push_back(book);
        return true;
    });
    return out;
}

std::vector<tag_FileBookmark> ReadFileBookmarks(const CXmlDocument& doc) {
    std::vector<tag_FileBookmark> out;
    ForEachListItem(doc, "bmList", [&](const CXmlItemView& n) {
        out.push_back({n.Get("file"), n.Get("page")});
        return true;
    });
    return out;
}
