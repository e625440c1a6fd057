/*
 * Tests on the LibraryTest fixture for per-file bookmarks and per-book attributes in the library
 * file at `path`. Each check reloads that file, so it tests what was saved to disk rather than
 * what is in memory.
 */
#include "LibraryFixture.h"
#include "library/LibraryPaths.h"
#include "xml/XmlDocument.h"

using testsupport::ReadFile;

namespace {

// Loads the saved file into a fresh document. A failed load is reported, but the test goes on with
// whatever bookmarks were read.
std::vector<tag_FileBookmark> SavedBookmarks(const std::string& path) {
    CXmlDocument doc;
    EXPECT_EQ(doc.Load(path), 1);
    return ReadFileBookmarks(doc);
}

}  // namespace

TEST_F(LibraryTest, FirstFileBookmarkAddsTheListAtTheEndAndSavesIt) {
    lib.AddTaskRecord("1", "t", "b", "1", "a", "", TaskFigures{});
    lib.ShelveTask("1");  // DL now holds list and fl
    // Even without the save flag, the new list itself reaches the file at once.
    lib.SetFileBookmark("/books/a.pdf", "5", 0);
    CXmlDocument doc;
    ASSERT_EQ(doc.Load(path), 1);
    CXmlNode root = doc.GetRoot();
    // bmList is the third child, after list and fl. It is still empty because the "5" entry was
    // set without the save flag.
    ASSERT_EQ(root.GetChildCount(), 3);
    EXPECT_EQ(root.GetChild(2).GetName(), "bmList");
    EXPECT_EQ(root.GetChild(2).GetChildCount(), 0);

    // With the save flag, the path's entry becomes page 6 and is written, leaving one entry.
    lib.SetFileBookmark("/books/a.pdf", "6", 1);
    const auto marks = SavedBookmarks(path);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].file, "/books/a.pdf");
    EXPECT_EQ(marks[0].page, "6");
    EXPECT_NE(FileText().find("<f file=\"/books/a.pdf\" page=\"6\""), std::string::npos);
}

TEST_F(LibraryTest, FileBookmarksAreKeyedByTheExactPath) {
    struct Step {
        const char* file;
        const char* page;
    } steps[] = {
        {"/books/a.pdf", "1"},
        {"/books/A.pdf", "2"},
        {"/books//a.pdf", "3"},
        {"/books/a.pdf", "4"},
    };
    // Keys match exactly, so "/books/A.pdf" and "/books//a.pdf" are separate entries. The fourth
    // step overwrites the first, giving three entries in first-insertion order with a.pdf at "4".
    for (const auto& s : steps) lib.SetFileBookmark(s.file, s.page, 1);
    const auto marks = SavedBookmarks(path);
    ASSERT_EQ(marks.size(), 3u);
    struct Expect {
        const char* file;
        const char* page;
    } expected[] = {{"/books/a.pdf", "4"}, {"/books/A.pdf", "2"}, {"/books//a.pdf", "3"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(marks[i].file, expected[i].file);
        EXPECT_EQ(marks[i].page, expected[i].page);
        std::string page;
        lib.GetFileBookmark(expected[i].file, page);
        EXPECT_EQ(page, expected[i].page);
    }
    // An unknown path leaves the out value as it was.
    std::string page = "kept";
    lib.GetFileBookmark("/books/b.pdf", page);
    EXPECT_EQ(page, "kept");

    // Returns 1 when an entry was removed, and 0 once it is gone.
    EXPECT_EQ(lib.RemoveFileBookmark("/books/A.pdf", 1), 1);
    EXPECT_EQ(lib.RemoveFileBookmark("/books/A.pdf", 1), 0);
    EXPECT_EQ(SavedBookmarks(path).size(), 2u);
}

TEST_F(LibraryTest, BookAttributesOnlyForShelfBooks) {
    const std::string file = AddTask("b1", "古典哲学", "a.pdf");
    lib.ShelveTask("b1");
    lib.SetBookAttribute("b1", "bookmark", "9", 1);
    lib.SetBookAttribute("b1", "pn", "120", 1);
    const std::string before = FileText();
    // An unknown id changes nothing, so the file text stays byte-identical.
    lib.SetBookAttribute("gone", "bookmark", "3", 1);
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(FileText().find("gone"), std::string::npos);

    // A second CLibrary opened on the same path shows the attributes were saved.
    CLibrary reread;
    ASSERT_EQ(reread.Open(path).status, LibraryOpenStatus::kLoaded);
    std::string v = "old";
    reread.GetBookAttribute("b1", "bookmark", v);
    EXPECT_EQ(v, "9");
    reread.GetBookAttribute("b1", "pn", v);
    EXPECT_EQ(v, "120");
    v = "old";
    reread.GetBookAttribute("gone", "bookmark", v);
    EXPECT_EQ(v, "old");
    // A shelf book opened by its path is found by its exact "file".
    EXPECT_EQ(reread.FindBookIdByFile(file), "b1");
    // A trailing space does not match, and the result is an empty id.
    EXPECT_EQ(reread.FindBookIdByFile(file + " "), "");
    // A later move keeps the bookmark on the same element.
    ASSERT_EQ(reread.MoveBookRecord("b1", "回收站", GetRecycleFolder() + "a.pdf"), 1);
    reread.GetBookAttribute("b1", "bookmark", v);
    EXPECT_EQ(v, "9");
}
