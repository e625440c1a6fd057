#include "library/LibraryRecords.h"

#include "xml/XmlDocument.h"

namespace {

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

bool IsSameBook(const tag_BookItem& a, const tag_BookItem& b) {
    const std::string fa = Trim(a.file), ta = Trim(a.torrent);
    return (!fa.empty() && fa == Trim(b.file)) || (!ta.empty() && ta == Trim(b.torrent));
}

tag_BookItem MakeBookItem(const tag_BookRecord& book) {
    tag_BookItem item;
    item.id = book.id;
    item.file = book.file;
    item.bookID = book.bookID;
    item.torrent = book.torrent;
    return item;
}

tag_TaskRecord TaskRecordOf(const CXmlItemView& n) {
    return {n.Get("id"),   n.Get("torrent"), n.Get("bookName"), n.Get("bookID"),   n.Get("author"),
            n.Get("type"), n.Get("status"),  n.Get("size"),     n.Get("progress"), n.Get("file")};
}

std::vector<tag_TaskRecord> ReadTaskRecords(const CXmlDocument& doc) {
    std::vector<tag_TaskRecord> out;
    ForEachListItem(doc, "list", [&](const CXmlItemView& n) {
        out.push_back(TaskRecordOf(n));
        return true;
    });
    return out;
}

tag_BookRecord BookRecordOf(const CXmlItemView& n) {
    return {n.Get("id"),   n.Get("torrent"), n.Get("bookName"), n.Get("bookID"), n.Get("author"), n.Get("type"),
            n.Get("file"), n.Get("date"),    n.Get("bookmark"), n.Get("pn"),     n.Get("read")};
}

void ForEachBookRecord(const CXmlDocument& doc, const std::function<bool(const tag_BookRecord&)>& fn) {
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
