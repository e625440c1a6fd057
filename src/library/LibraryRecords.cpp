#include "library/LibraryRecords.h"

#include "xml/XmlDocument.h"

namespace {

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Calls `fn` for each element child of the list; comments and text are not records.
template <typename Fn>
void ForEachItem(const CXmlDocument& doc, const char* listName, Fn fn) {
    const CXmlNode list = doc.GetRoot().FindChild(listName);
    for (CXmlNode n = list.GetFirstChild(); n.IsValid(); n = n.GetNextSibling())
        if (n.IsElement()) fn(n);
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

std::vector<tag_TaskRecord> ReadTaskRecords(const CXmlDocument& doc) {
    std::vector<tag_TaskRecord> out;
    ForEachItem(doc, "list", [&](const CXmlNode& n) {
        out.push_back({n.GetAttribute("id"), n.GetAttribute("torrent"), n.GetAttribute("bookName"),
                       n.GetAttribute("bookID"), n.GetAttribute("author"), n.GetAttribute("type"),
                       n.GetAttribute("status"), n.GetAttribute("size"), n.GetAttribute("progress"),
                       n.GetAttribute("file")});
    });
    return out;
}

std::vector<tag_BookRecord> ReadBookRecords(const CXmlDocument& doc) {
    std::vector<tag_BookRecord> out;
    ForEachItem(doc, "fl", [&](const CXmlNode& n) {
        out.push_back({n.GetAttribute("id"), n.GetAttribute("torrent"), n.GetAttribute("bookName"),
                       n.GetAttribute("bookID"), n.GetAttribute("author"), n.GetAttribute("type"),
                       n.GetAttribute("file"), n.GetAttribute("date"), n.GetAttribute("bookmark"),
                       n.GetAttribute("pn"), n.GetAttribute("read")});
    });
    return out;
}

std::vector<tag_FileBookmark> ReadFileBookmarks(const CXmlDocument& doc) {
    std::vector<tag_FileBookmark> out;
    ForEachItem(doc, "bmList", [&](const CXmlNode& n) {
        out.push_back({n.GetAttribute("file"), n.GetAttribute("page")});
    });
    return out;
}
