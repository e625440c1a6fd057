#pragma once

#include <optional>
#include <string>

#include "xml/XmlDocument.h"

// Where the reader left a book: page, zoom and layout.
struct ReadingPlace {
    int page = 1;
    double zoom = -1;  // -1 fit page, -2 fit width, else a percentage
    int twoPage = 1;
    int continuous = 0;
};

// The places of the books read, kept in a file of their own beside the library
// (readplaces.xml): a shelf book by its id, so a move to another category keeps it, any
// other file by its exact path. The newest place is last; beyond kMaxPlaces the oldest
// go, so books deleted long ago do not pile up. Loaded on first use; every Store
// writes the file (temporary file, then rename). Only the UI thread uses it.
class CReadingPlaces {
public:
    static constexpr int kMaxPlaces = 500;
    static constexpr const char* kFileName = "readplaces.xml";

    explicit CReadingPlaces(std::string path) : m_path(std::move(path)) {}

    // By the book's id when it has one, else by the file's path; a book read before it
    // was on the shelf is found by its path too.
    std::optional<ReadingPlace> Find(const std::string& bookId, const std::string& file);
    // 1 written, 0 not (the place stays in memory and goes with the next write).
    int Store(const std::string& bookId, const std::string& file, const ReadingPlace& place);
    const std::string& Path() const { return m_path; }

private:
    void EnsureLoaded();
    CXmlNode FindEntry(const std::string& bookId, const std::string& file) const;

    std::string m_path;
    CXmlDocument m_doc;
    bool m_loaded = false;
};
