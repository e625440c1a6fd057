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
            AddTask(id, type, std::string("书-") + std::string(id.begin(), id.end()), folder);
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

// Nothing in the target is replaced, least of all what another record points to (two
// torrents whose content is "book.pdf"): the moved content takes the first free name
// "book (n).pdf", and its record follows. A download that has not written its file yet
// keeps its name too, and so does deleting a task into the recycle bin.
TEST_F(BookTest, MoveNeverReplacesWhatAnotherRecordOwns) {
    const std::string kept = AddTask("k", "科普教育", "book.pdf");
    ASSERT_EQ(lib.ShelveTask("k", false), 1);
    Put(save + "科普教育/stray.pdf", "nobody's, but kept");
    lib.AddTaskRecord("later", save + "torrent/later.torrent", "书", "1", "作", "儿童文学",
                      TaskFigures{5000, 0, "book.pdf"});  // its file is not there yet
    struct Case {
        const char* id;
        const char* from;
        const char* name;
        bool folder;
        const char* to;
        std::string expected;
    } cases[] = {
        {"a", "古典哲学", "book.pdf", false, "科普教育", save + "科普教育/book (2).pdf"},
        {"b", "小说传记", "book.pdf", false, "科普教育", save + "科普教育/book (3).pdf"},
        {"c", "营销管理", "stray.pdf", false, "科普教育", save + "科普教育/stray (2).pdf"},
        {"d", "古典哲学", "set", true, "科普教育", save + "科普教育/set"},
        {"e", "小说传记", "set", true, "科普教育", save + "科普教育/set (2)"},
        {"f", "成功励志", "book.pdf", false, "儿童文学", save + "儿童文学/book (2).pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        AddTask(c.id, c.from, c.name, c.folder);
        ASSERT_EQ(lib.ShelveTask(c.id, false), 1);
        tag_BookItem item;
        FileMoveResult move;
        ASSERT_EQ(lib.MoveBookRecord(c.id, c.to, item, &move), 1) << move.message;
        EXPECT_EQ(item.file, c.expected);
        EXPECT_EQ(Book(c.id, "file"), c.expected);
        EXPECT_TRUE(c.folder ? ReadFile(c.expected + "/sub/part2.pdf") == "two two"
                             : ReadFile(c.expected) == std::string("content of ") + c.id);
    }
    EXPECT_EQ(ReadFile(kept), "content of k");
    EXPECT_EQ(Book("k", "file"), kept);
    EXPECT_EQ(ReadFile(save + "科普教育/stray.pdf"), "nobody's, but kept");
    EXPECT_FALSE(fs::exists(save + "儿童文学/book.pdf")) << "the download's name stays free for it";
    // No staging leftovers.
    for (const auto& e : fs::directory_iterator(save + "科普教育"))
        EXPECT_EQ(e.path().string().find(".part-"), std::string::npos) << e.path();

    // A task deleted into the recycle bin, where a book of the same name already lies.
    AddTask("r1", "古典哲学", "same.pdf");
    ASSERT_EQ(lib.ShelveTask("r1", true), 1);
    const std::string first = Book("r1", "file");
    EXPECT_EQ(first, save + "回收站/same.pdf");
    AddTask("r2", "古典哲学", "same.pdf");
    tag_BookRecord book;
    ASSERT_EQ(lib.ShelveTask("r2", true, &book), 1);
    EXPECT_EQ(book.file, save + "回收站/same (2).pdf");
    EXPECT_EQ(Book("r2", "file"), book.file);
    EXPECT_EQ(ReadFile(first), "content of r1");
    EXPECT_EQ(ReadFile(book.file), "content of r2");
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
    const std::string file = AddTask("rf", "古典哲学", "keep.pdf");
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

// Deleting for good deletes only inside the download folder, judged after resolving links
// and "..": a record whose files lie elsewhere (a hand-edited or restored library) loses
// its record, the files stay, and the caller is told which.
TEST_F(BookTest, DeleteForGoodStaysInsideTheDownloadFolder) {
    const std::string home = dir / "home";
    Put(home + "/notes.txt", "keep me");
    Put(home + "/x.torrent", "d4:infoe");
    fs::create_directories(save + "回收站");
    fs::create_directory_symlink(home, save + "回收站/escape");
    struct Case {
        const char* id;
        std::string file;
        std::string torrent;
        std::string listed;  // the path the notice names
    } cases[] = {
        {"o1", home, "", home},
        {"o2", save + "回收站/../../home", "", save + "回收站/../../home"},
        {"o3", save + "回收站/escape/notes.txt", "", save + "回收站/escape/notes.txt"},
        {"o4", "", home + "/x.torrent", home + "/x.torrent"},
        {"o5", save + "回收站/..", "", save + "回收站/.."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Shelve(c.id, "回收站");
        lib.SetBookAttribute(c.id, "file", c.file, 1);
        lib.SetBookAttribute(c.id, "torrent", c.torrent, 1);
        std::string notice;
        ASSERT_EQ(lib.DeleteBookRecord(c.id, &notice), 1);
        EXPECT_EQ(Book(c.id, "id"), "");
        EXPECT_EQ(ReadFile(home + "/notes.txt"), "keep me");
        EXPECT_TRUE(fs::exists(home + "/x.torrent"));
        EXPECT_TRUE(fs::is_directory(save + "回收站"));
        EXPECT_NE(notice.find(c.listed), std::string::npos) << notice;
    }
    // A link inside the recycle bin is content like any other: the link goes, not what it names.
    Shelve("in", "回收站");
    lib.SetBookAttribute("in", "file", save + "回收站/escape", 1);
    std::string notice;
    ASSERT_EQ(lib.DeleteBookRecord("in", &notice), 1);
    EXPECT_EQ(notice, "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(save + "回收站/escape")));
    EXPECT_EQ(ReadFile(home + "/notes.txt"), "keep me");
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
