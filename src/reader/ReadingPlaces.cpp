/*
 * Keeps in one XML file the page, zoom and layout where each book was left, as `p` elements under
 * a `places` root. The file is loaded lazily on the first Find or Store, and both use FindEntry
 * for the lookup. Store drops any old entry for the book and appends the new one. It then trims
 * the oldest entries beyond kMaxPlaces and saves, so element order runs from least to most
 * recently read.
 */
#include "reader/ReadingPlaces.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
// The empty list that stands in for a missing file or one whose root is not `places`.
constexpr const char* kEmpty =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<places></places>\r\n";

std::string ZoomText(double zoom) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", zoom);
    return text;
}
}  // namespace

void CReadingPlaces::EnsureLoaded() {
    // The flag is set before loading, so a failed load is not retried on every call; the list then
    // lives only in memory until a Store saves it.
    if (m_loaded) return;
    m_loaded = true;
    // A missing or broken file starts an empty list; the next Store replaces it.
    if (!m_doc.Load(m_path) || m_doc.GetRoot().GetName() != "places") m_doc.LoadText(kEmpty);
}

// A match on the id returns at once. A match on the path is only remembered, and only from entries
// with no book id, so the first such entry wins. With entries [file a.pdf without a book, book
// 42], Find("42", "a.pdf") returns the second.
CXmlNode CReadingPlaces::FindEntry(const std::string& bookId, const std::string& file) const {
    CXmlNode byFile;
    const CXmlNode root = m_doc.GetRoot();
    for (CXmlNode n = root.GetFirstChild(); n.IsValid(); n = n.GetNextSibling()) {
        if (!n.IsElement() || n.GetName() != "p") continue;
        if (!bookId.empty() && n.GetAttribute("book") == bookId) return n;
        if (!byFile.IsValid() && !file.empty() && n.GetAttribute("book").empty() &&
            n.GetAttribute("file") == file)
            byFile = n;
    }
    return byFile;
}

std::optional<ReadingPlace> CReadingPlaces::Find(const std::string& bookId, const std::string& file) {
    EnsureLoaded();
    const CXmlNode n = FindEntry(bookId, file);
    if (!n.IsValid()) return std::nullopt;
    ReadingPlace place;
    // A page of 0, a negative page or text that does not parse gives page 1.
    place.page = std::max(1, std::atoi(n.GetAttribute("page").c_str()));
    const double zoom = std::atof(n.GetAttribute("zoom").c_str());
    // Any other value falls back to fit page; "0" or "9000" both give -1.
    place.zoom = zoom == -1 || zoom == -2 || (zoom >= 1 && zoom <= 6400) ? zoom : -1;
    // Only an explicit "0" gives single page, so an entry without the attribute opens two-page;
    // continuous needs an explicit "1".
    place.twoPage = n.GetAttribute("twoPage") == "0" ? 0 : 1;
    place.continuous = n.GetAttribute("continuous") == "1" ? 1 : 0;
    return place;
}

int CReadingPlaces::Store(const std::string& bookId, const std::string& file, const ReadingPlace& place) {
    // With neither key the entry could never be found again, so nothing is written.
    if (bookId.empty() && file.empty()) return 0;
    EnsureLoaded();
    CXmlNode root = m_doc.GetRoot();
    // The entry moves to the end: the list runs from the least recently read.
    if (CXmlNode old = FindEntry(bookId, file); old.IsValid()) root.RemoveChild(old);
    CXmlNode n = root.InsertChildElement(root.GetChildCount(), "p");
    if (!bookId.empty()) n.SetAttribute("book", bookId);
    n.SetAttribute("file", file);
    n.SetAttribute("page", std::to_string(place.page));
    n.SetAttribute("zoom", ZoomText(place.zoom));
    n.SetAttribute("twoPage", place.twoPage ? "1" : "0");
    n.SetAttribute("continuous", place.continuous ? "1" : "0");
    int places = 0;
    // Only element children are counted, so text and comment nodes read from the file do not use
    // up the limit.
    for (CXmlNode c = root.GetFirstChild(); c.IsValid(); c = c.GetNextSibling())
        places += c.IsElement() ? 1 : 0;
    // Removes the first element each time; with 501 entries one pass leaves 500.
    while (places > kMaxPlaces) {
        CXmlNode first = root.GetFirstChild();
        while (first.IsValid() && !first.IsElement()) first = first.GetNextSibling();
        if (!first.IsValid()) break;
        root.RemoveChild(first);
        --places;
    }
    return m_doc.Save(m_path);
}
