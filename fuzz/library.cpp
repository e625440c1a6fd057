// download.xml as a crash, a disk or a hand edit may have left it.

#include "library/Library.h"
#include "FuzzSupport.h"
#include "library/LibraryRecords.h"
#include "util/FileSystem.h"
#include "xml/XmlDocument.h"

// Field by field, in the order the records list them.
bool operator==(const tag_TaskRecord& a, const tag_TaskRecord& b) {
    return a.id == b.id && a.torrent == b.torrent && a.bookName == b.bookName && a.bookID == b.bookID &&
           a.author == b.author && a.type == b.type && a.status == b.status && a.size == b.size &&
           a.progress == b.progress && a.file == b.file;
}

bool operator==(const tag_BookRecord& a, const tag_BookRecord& b) {
    return a.id == b.id && a.torrent == b.torrent && a.bookName == b.bookName && a.bookID == b.bookID &&
           a.author == b.author && a.type == b.type && a.file == b.file && a.date == b.date &&
           a.bookmark == b.bookmark && a.pn == b.pn && a.read == b.read;
}

bool operator==(const tag_FileBookmark& a, const tag_FileBookmark& b) {
    return a.file == b.file && a.page == b.page;
}

namespace {

struct Records {
    std::vector<tag_TaskRecord> tasks;
    std::vector<tag_BookRecord> books;
    std::vector<tag_FileBookmark> bookmarks;
};

Records Read(const CLibrary& lib) {
    return {ReadTaskRecords(lib.Document()), ReadBookRecords(lib.Document()),
            ReadFileBookmarks(lib.Document())};
}

bool SameRecords(const Records& a, const Records& b) {
    return a.tasks == b.tasks && a.books == b.books && a.bookmarks == b.bookmarks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = fuzz::Bytes(data, size);
    fuzz::ClearScratchDir();
    const std::string path = fuzz::WriteScratchFile("download.xml", input);

    Records kept;
    {
        CLibrary lib;
        const LibraryOpenResult r = lib.Open(path);
        FUZZ_CHECK(r.status == LibraryOpenStatus::kLoaded ||
                   r.status == LibraryOpenStatus::kReplacedUnreadable);
        FUZZ_CHECK(lib.IsOpen());
        if (r.status == LibraryOpenStatus::kReplacedUnreadable) {
            // Nothing of an unreadable file is lost: it is kept aside byte for byte.
            std::string aside;
            FUZZ_CHECK(ReadWholeFile(r.movedAsidePath, aside) && aside == input);
        }
        // What the download list, the shelf and the reader do with the records.
        const Records first = Read(lib);
        if (!first.tasks.empty()) lib.SaveTaskState(first.tasks.front().id, 50, std::string("1"));
        if (!first.books.empty()) {
            const std::string& id = first.books.front().id;
            lib.MarkBookRead(id);
            lib.SetBookAttribute(id, "bookmark", "3", 1);
            std::string page;
            lib.GetBookAttribute(id, "bookmark", page);
            FUZZ_CHECK(page == "3");
            (void)lib.FindBookIdByFile(first.books.front().file);
        }
        lib.SetFileBookmark("/books/x.pdf", "7", 1);
        std::string page;
        lib.GetFileBookmark("/books/x.pdf", page);
        FUZZ_CHECK(page == "7");
        kept = Read(lib);
        lib.Close();
    }
    // The next start reads back exactly what this one saved.
    CLibrary lib;
    FUZZ_CHECK(lib.Open(path).status == LibraryOpenStatus::kLoaded);
    FUZZ_CHECK(SameRecords(Read(lib), kept));
    return 0;
}
