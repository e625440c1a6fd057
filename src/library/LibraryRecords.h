#pragma once

#include <functional>
#include <string>
#include <vector>

class CXmlDocument;
class CXmlItemView;

// Opaque kernel downloader handle; null when no downloader is open.
using DownloaderHandle = void*;

// Behind a task-list row.
struct tag_TaskItem {
    DownloaderHandle hDownloader = nullptr;
    std::string id;
    std::string type;
    std::string torrent;
    std::string bookID;
};

// Behind a book-list row, or a book kept open for sharing.
struct tag_BookItem {
    DownloaderHandle hDownloader = nullptr;
    std::string id;
    std::string file;
    std::string bookID;
    std::string torrent;
};

// Same book: equal file paths or equal torrent paths, surrounding white space ignored.
bool IsSameBook(const tag_BookItem& a, const tag_BookItem& b);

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

// The new book's item: id, file, bookID, torrent; no downloader.
tag_BookItem MakeBookItem(const tag_BookRecord& book);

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
