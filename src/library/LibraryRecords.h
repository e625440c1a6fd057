#pragma once

#include <functional>
#include <string>
#include <vector>

class CXmlDocument;
class CXmlItemView;

// A `task` element of `list`, as stored.
struct tag_TaskRecord {
    std::string id, torrent, bookName, bookID, author, type, status, size, progress, file;
};

// An `f` element of `fl`, as stored ("" for absent attributes).
struct tag_BookRecord {
    std::string id, torrent, bookName, bookID, author, type, file, date, bookmark, pn, read;
};

// An `f` element of `bmList`.
struct tag_FileBookmark {
    std::string file, page;
};

// Every record of each list in document order; empty when the list is missing.
std::vector<tag_TaskRecord> ReadTaskRecords(const CXmlDocument& doc);
std::vector<tag_BookRecord> ReadBookRecords(const CXmlDocument& doc);
// The book records one at a time, until `fn` returns false: a long shelf is not copied.
void ForEachBookRecord(const CXmlDocument& doc, const std::function<bool(const tag_BookRecord&)>& fn);
// One task record as ForEachListItem hands its item over.
tag_TaskRecord TaskRecordOf(const CXmlItemView& item);
// One book record as ForEachListItem hands its item over.
tag_BookRecord BookRecordOf(const CXmlItemView& item);
std::vector<tag_FileBookmark> ReadFileBookmarks(const CXmlDocument& doc);
