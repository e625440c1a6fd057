// The shelf's books as the engine keeps them: which six seed, reading one, and what the
// views list.
#include <algorithm>
#include <set>

#include "downloads/TaskEngine.h"
#include "library/Library.h"
#include "library/LibraryPaths.h"
#include "util/FileSystem.h"
#include "xml/XmlDocument.h"

void CTaskEngine::ForEachBook(const std::string& category,
                              const std::function<void(const tag_BookRecord&)>& fn) const {
    m_thread.Check();
    std::set<std::string> seen;
    ForEachListItem(m_library.Document(), "fl", [&](const CXmlItemView& record) {
        if (record.View("type") != category) return true;
        const tag_BookRecord book = BookRecordOf(record);
        // Commands name a book by its id and the library acts on the first record of an
        // id: a second one is left as it is in the file.
        if (seen.insert(book.id).second) fn(book);
        return true;
    });
}

std::optional<tag_BookRecord> CTaskEngine::Book(const RecordId& id) const {
    m_thread.Check();
    return m_library.FindBookRecord(id.str());
}

tag_BookItem* CTaskEngine::FindSeed(const RecordId& id) {
    const auto it = std::find_if(m_seeds.begin(), m_seeds.end(), [&id](const auto& b) { return b.id == id; });
    return it == m_seeds.end() ? nullptr : &*it;
}

bool CTaskEngine::IsSeeding(const RecordId& id) const {
    return std::any_of(m_seeds.begin(), m_seeds.end(), [&id](const auto& b) { return b.id == id; });
}

std::optional<std::string> CTaskEngine::ReadBook(const RecordId& id) {
    m_thread.Check();
    if (IsBookBusy(id)) return std::nullopt;
    const std::optional<tag_BookRecord> book = m_library.FindBookRecord(id.str());
    if (!book) return std::nullopt;
    m_library.MarkBookRead(id.str());
    return book->file;
}

void CTaskEngine::StartSeeding(const tag_BookRecord& book) {
    // The book's own conditions first: a long shelf mostly fails them, and they cost no
    // walk over every entry.
    if (book.torrent.empty() || !FileExists(book.torrent)) return;
    if (book.file.empty() || !FileExists(book.file)) return;
    if (book.type == kRecycleBin || SharingCount() >= kSeedLimit) return;
    const RecordId id(book.id);
    if (IsBookBusy(id)) return;
    for (const tag_BookItem& other : m_seeds)
        if (other.id == id || IsSameBook(other.file, other.torrent, book.file, book.torrent)) return;
    if (IsClosing(book.torrent)) {
        RunWhenClosed(
            book.torrent,
            [this, id] {
                if (const std::optional<tag_BookRecord> again = m_library.FindBookRecord(id.str()))
                    StartSeeding(*again);
            },
            WhenClosed::kOpens);
        return;
    }
    // Handed the book's own file or folder, whatever its name: a book under a free name
    // seeds from that name.
    std::optional<CDownloader> d = CDownloader::OpenAt(book.torrent, book.file);
    if (!d) return;
    tag_BookItem seed;
    seed.downloader = std::move(*d);
    seed.id = id;
    seed.file = book.file;
    seed.bookID = book.bookID;
    seed.torrent = book.torrent;
    m_seeds.push_back(std::move(seed));
}

void CTaskEngine::SeedShelf() {
    m_thread.Check();
    if (m_exiting) return;
    ForEachListItem(m_library.Document(), "fl", [&](const CXmlItemView& record) {
        if (SharingCount() >= kSeedLimit) return false;
        // Without a torrent or content it cannot seed: passed over unread (a long shelf
        // of books read and deleted).
        if (!record.Has("torrent") || !record.Has("file") || record.View("type") == kRecycleBin) return true;
        StartSeeding(BookRecordOf(record));
        return true;
    });
}

void CTaskEngine::StopSeeding(const RecordId& id, const std::string& file, const std::string& torrent,
                              std::function<void()> then) {
    // Its own downloader, or that of another entry of the same book.
    std::vector<tag_BookItem> closing;
    for (auto it = m_seeds.begin(); it != m_seeds.end();) {
        if (it->id == id || IsSameBook(it->file, it->torrent, file, torrent)) {
            closing.push_back(std::move(*it));
            it = m_seeds.erase(it);
        } else {
            ++it;
        }
    }
    if (closing.empty()) {
        if (then) then();
        return;
    }
    auto left = std::make_shared<std::size_t>(closing.size());
    auto after = std::make_shared<std::function<void()>>(std::move(then));
    for (tag_BookItem& seed : closing) {
        Close(std::move(seed.downloader), seed.torrent, [left, after] {
            if (--*left == 0 && *after) (*after)();
        });
    }
}
