// quorvia-cli library: lists the records of a library file without changing it.

#include <iostream>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "library/LibraryRecords.h"
#include "util/AppPath.h"
#include "util/FileSystem.h"
#include "xml/XmlDocument.h"

namespace {

// One record per line, fields separated by tabs; tabs, line breaks and backslashes
// inside a value are escaped so that every line splits cleanly.
std::string Field(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            // The backslash is escaped too, so a value holding a backslash then 't' comes out as
            // "\\t" and cannot be read as an escaped tab.
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void PrintRow(const std::vector<std::string>& fields) {
    // Tabs go only between fields, so a row of n fields has n - 1 tabs and none trailing.
    for (std::size_t i = 0; i < fields.size(); ++i) std::cout << (i ? "\t" : "") << Field(fields[i]);
    std::cout << "\n";
}

void PrintTasks(const CXmlDocument& doc) {
    // Each list opens with a '#' header naming the columns; the PrintRow order below must match it
    // field for field.
    std::cout << "# tasks: id\tstatus\tprogress\tsize\ttype\tbookName\tauthor\tbookID\ttorrent\tfile\n";
    for (const auto& t : ReadTaskRecords(doc))
        PrintRow(
            {t.id, t.status, t.progress, t.size, t.type, t.bookName, t.author, t.bookID, t.torrent, t.file});
}

void PrintBooks(const CXmlDocument& doc) {
    std::cout << "# books: id\ttype\tdate\tread\tbookmark\tpn\tbookName\tauthor\tbookID\ttorrent\tfile\n";
    for (const auto& b : ReadBookRecords(doc))
        PrintRow({b.id, b.type, b.date, b.read, b.bookmark, b.pn, b.bookName, b.author, b.bookID, b.torrent,
                  b.file});
}

void PrintBookmarks(const CXmlDocument& doc) {
    std::cout << "# bookmarks: page\tfile\n";
    for (const auto& m : ReadFileBookmarks(doc)) PrintRow({m.page, m.file});
}

int RunLibrary(const std::vector<std::string>& args) {
    std::string kind, path;
    for (const auto& a : args) {
        // The kind word is taken only once. In "tasks books", the second word falls through and
        // becomes the file path, since it does not begin with '-'. Any argument starting with '-'
        // is refused.
        if (kind.empty() && (a == "tasks" || a == "books" || a == "bookmarks"))
            kind = a;
        else if (path.empty() && !a.empty() && a[0] != '-')
            path = a;
        else
            return CliUsageError("library: unexpected argument '" + a + "'");
    }
    // Without a FILE argument, download.xml in the program folder is read.
    if (path.empty()) path = CIOUti::GetAppPath() + "download.xml";
    // Checking existence first gives a missing file a different message from an unparsable one.
    if (!FileExists(path)) {
        std::cerr << "quorvia-cli: library file not found: " << path << "\n";
        return 1;
    }
    CXmlDocument doc;
    if (!doc.Load(path)) {
        std::cerr << "quorvia-cli: library file cannot be read: " << path << " (" << doc.GetLoadError()
                  << ")\n";
        return 1;
    }
    // With no kind given, all three lists print in the order tasks, books, bookmarks.
    if (kind.empty() || kind == "tasks") PrintTasks(doc);
    if (kind.empty() || kind == "books") PrintBooks(doc);
    if (kind.empty() || kind == "bookmarks") PrintBookmarks(doc);
    return 0;
}

const CliCommandRegistrar kRegistrar(
    "library", "library [tasks|books|bookmarks] [FILE]",
    "Lists the records of a library file without changing it: one record per\n"
    "line, fields separated by tabs (a tab, line break or backslash inside a value\n"
    "is written \\t, \\n, \\r or \\\\), each list after a header line.\n"
    "\n"
    "  tasks       only the downloads\n"
    "  books       only the shelved books\n"
    "  bookmarks   only the bookmarks of loose files\n"
    "  FILE        the library file (default: download.xml in the program folder)\n",
    RunLibrary);

}  // namespace
