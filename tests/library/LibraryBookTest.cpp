#include <unistd.h>

#include <filesystem>
#include <memory>

#include "LibraryFixture.h"
#include "library/LibraryPaths.h"
#include "xml/XmlDocument.h"

namespace fs = std::filesystem;

using testsupport::ReadFile;

class BookTest : public LibraryTest {
protected:
    std::string Shelve(const std::string& id, const std::string& type, bool folder = false) {
        const std::string file =
            AddTask(id, type, std::wstring(L"书-") + std::wstring(id.begin(), id.end()), folder);
        EXPECT_EQ(lib.ShelveTask(id, false), 1);
        return file;
    }
};

TEST_F(BookTest, MoveFilesTheContentUnderTheNewCategory) {
    struct Case {
        const char* id;
        bool folder;
        const char* to;
        std::string folderExpected;
    } cases[] = {
        {"m1", false, "古典哲学", save + "古典哲学/"},
        {"m2", true, "漫画系列", save + "漫画系列/"},
        {"m3", false, "回收站", save + "回收站/"},
        {"m4", false, "../../outside", save},
    };
    for (const auto& c : cases) {
        const std::string old = Shelve(c.id, "我的书架", c.folder);
        tag_BookItem item;
        FileMoveResult move;
        ASSERT_EQ(lib.MoveBookRecord(c.id, c.to, item, &move), 1) << c.id << move.message;
        const std::string now = c.folderExpected + BaseName(old);
        EXPECT_EQ(item.file, now) << c.id;
        EXPECT_EQ(item.torrent, save + "torrent/" + c.id + ".torrent");
        EXPECT_EQ(Book(c.id, "file"), now);
        EXPECT_EQ(Book(c.id, "type"), c.to);
        EXPECT_FALSE(fs::exists(old)) << c.id;
        EXPECT_FALSE(fs::exists(old + ".dlbt")) << c.id;
        EXPECT_TRUE(c.folder ? fs::is_directory(now) && ReadFile(now + "/sub/part2.pdf") == "two two"
                             : ReadFile(now) == std::string("content of ") + c.id)
            << c.id;
    }
    tag_BookItem item;
    EXPECT_EQ(lib.MoveBookRecord("nope", "古典哲学", item), 0);
}

TEST_F(BookTest, MoveToTheSameCategoryTouchesNothing) {
    const std::string file = Shelve("s1", "古典哲学");
    tag_BookItem item;
    ASSERT_EQ(lib.MoveBookRecord("s1", "古典哲学", item), 1);
    EXPECT_EQ(item.file, file);
    EXPECT_EQ(ReadFile(file), "content of s1");
    EXPECT_TRUE(fs::exists(file + ".dlbt"));
}

TEST_F(BookTest, MoveReplacesAContentOfTheSameNameInTheTarget) {
    const std::string file = Shelve("r1", "古典哲学");
    const std::string clash = save + "科普教育/" + BaseName(file);
    Put(clash, "an older copy");
    tag_BookItem item;
    ASSERT_EQ(lib.MoveBookRecord("r1", "科普教育", item), 1);
    EXPECT_EQ(ReadFile(clash), "content of r1");
    // No staging leftovers beside it.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(save + "科普教育")) ++entries, (void)e;
    EXPECT_EQ(entries, 1);
}

TEST_F(BookTest, AFailedCopyDeletesNothing) {
    struct Case {
        const char* id;
        bool folder;
        bool readOnlyFolder;  // else the category's folder name is taken by a plain file
    } cases[] = {{"x1", false, false}, {"x2", true, false}, {"x3", false, true}, {"x4", true, true}};
    for (const auto& c : cases) {
        const std::string target = c.readOnlyFolder ? save + "电脑网络" : save + "营销管理";
        std::unique_ptr<ReadOnlyFolder> readOnly;
        if (c.readOnlyFolder) {
            readOnly = std::make_unique<ReadOnlyFolder>(target);
            if (!readOnly->ok) continue;  // this file system cannot refuse root
        } else {
            fs::remove_all(target);
            Put(target, "not a folder");
        }
        const std::string file = Shelve(c.id, "我的书架", c.folder);
        const std::string before = FileText();
        tag_BookItem item;
        item.file = "untouched";
        FileMoveResult move;
        EXPECT_EQ(lib.MoveBookRecord(c.id, BaseName(target), item, &move), 0) << c.id;
        readOnly.reset();
        EXPECT_FALSE(move.ok()) << c.id;
        EXPECT_NE(move.message.find(file), std::string::npos) << move.message;
        EXPECT_EQ(item.file, "untouched");
        EXPECT_EQ(FileText(), before) << c.id;
        EXPECT_EQ(Book(c.id, "file"), file);
        EXPECT_EQ(Book(c.id, "type"), "我的书架");
        EXPECT_TRUE(fs::exists(file + ".dlbt")) << c.id;
        EXPECT_TRUE(c.folder ? ReadFile(file + "/sub/part2.pdf") == "two two"
                             : ReadFile(file) == std::string("content of ") + c.id)
            << c.id;
    }
}

TEST_F(BookTest, RecyclingWhoseCopyFailsKeepsTheContentWhereItIs) {
    Put(save + "回收站", "not a folder");
    const std::string file = AddTask("rf", "古典哲学", L"keep.pdf");
    tag_BookRecord book;
    FileMoveResult move;
    ASSERT_EQ(lib.ShelveTask("rf", true, &book, &move), 1);
    EXPECT_FALSE(move.ok());
    EXPECT_FALSE(move.message.empty());
    EXPECT_EQ(book.type, "回收站");
    EXPECT_EQ(book.file, file);
    EXPECT_EQ(Book("rf", "file"), file);
    EXPECT_EQ(ReadFile(file), "content of rf");
    EXPECT_TRUE(fs::exists(file + ".dlbt"));
}

TEST_F(BookTest, DeleteRemovesContentCompanionTorrentAndRecord) {
    struct Case {
        const char* id;
        bool folder;
    } cases[] = {{"d1", false}, {"d2", true}};
    for (const auto& c : cases) {
        const std::string file = Shelve(c.id, "回收站", c.folder);
        const std::string torrent = save + "torrent/" + c.id + ".torrent";
        ASSERT_TRUE(fs::exists(torrent));
        ASSERT_EQ(lib.DeleteBookRecord(c.id), 1);
        EXPECT_FALSE(fs::exists(file)) << c.id;
        EXPECT_FALSE(fs::exists(file + ".dlbt")) << c.id;
        EXPECT_FALSE(fs::exists(torrent)) << c.id;
        EXPECT_EQ(Book(c.id, "id"), "");
        EXPECT_EQ(FileText().find(std::string("id=\"") + c.id + "\""), std::string::npos);
    }
    EXPECT_EQ(lib.DeleteBookRecord("d1"), 0);
    // The library's own folders are never deleted, whatever a record says.
    const std::string file = Shelve("d3", "");
    lib.SetBookAttribute("d3", "file", save + "古典哲学/", 1);
    Put(save + "古典哲学/other.pdf", "other book");
    tag_BookItem item;
    FileMoveResult move;
    EXPECT_EQ(lib.MoveBookRecord("d3", "科普教育", item, &move), 0);
    EXPECT_FALSE(move.ok());
    EXPECT_FALSE(fs::exists(save + "科普教育/古典哲学"));
    ASSERT_EQ(lib.DeleteBookRecord("d3"), 1);
    EXPECT_EQ(ReadFile(save + "古典哲学/other.pdf"), "other book");
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(BookTest, MarkReadAndDuplicateIdsActOnTheFirst) {
    Shelve("dup", "古典哲学");
    Shelve("dup2", "古典哲学");
    lib.SetBookAttribute("dup2", "id", "dup", 1);  // two books now share an id
    lib.MarkBookRead("dup");
    lib.MarkBookRead("missing");
    CXmlDocument reread;
    ASSERT_EQ(reread.Load(path), 1);
    const auto books = ReadBookRecords(reread);
    ASSERT_EQ(books.size(), 2u);
    EXPECT_EQ(books[0].read, "1");
    EXPECT_EQ(books[1].read, "");
    ASSERT_EQ(lib.DeleteBookRecord("dup"), 1);
    ASSERT_EQ(ReadBookRecords(lib.Document()).size(), 1u);
    EXPECT_EQ(ReadBookRecords(lib.Document())[0].file, books[1].file);
}
