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
        EXPECT_EQ(lib.ShelveTask(id), 1);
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
        const FileMoveResult move = MoveBook(c.id, c.to);
        ASSERT_TRUE(move.ok() && !move.kept) << c.id << move.message;
        const std::string now = c.folderExpected + BaseName(old);
        EXPECT_EQ(Book(c.id, "torrent"), save + "torrent/" + c.id + ".torrent");
        EXPECT_EQ(Book(c.id, "file"), now);
        EXPECT_EQ(Book(c.id, "type"), c.to);
        EXPECT_FALSE(fs::exists(old)) << c.id;
        EXPECT_FALSE(fs::exists(old + ".dlbt")) << c.id;
        EXPECT_TRUE(c.folder ? fs::is_directory(now) && ReadFile(now + "/sub/part2.pdf") == "two two"
                             : ReadFile(now) == std::string("content of ") + c.id)
            << c.id;
    }
    EXPECT_EQ(lib.MoveBookRecord("nope", "古典哲学", save), 0);
}

TEST_F(BookTest, MoveToTheSameCategoryTouchesNothing) {
    const std::string file = Shelve("s1", "古典哲学");
    ASSERT_TRUE(MoveBook("s1", "古典哲学").ok());
    EXPECT_EQ(Book("s1", "file"), file);
    EXPECT_EQ(ReadFile(file), "content of s1");
    EXPECT_TRUE(fs::exists(file + ".dlbt"));
}

// Nothing in the target is replaced, least of all what another record points to (two
// torrents whose content is "book.pdf"): the moved content takes the first free name
// "book (n).pdf", and its record follows. A download that has not written its file yet
// keeps its name too, and so does deleting a task into the recycle bin.
TEST_F(BookTest, MoveNeverReplacesWhatAnotherRecordOwns) {
    const std::string kept = AddTask("k", "科普教育", "book.pdf");
    ASSERT_EQ(lib.ShelveTask("k"), 1);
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
        ASSERT_EQ(lib.ShelveTask(c.id), 1);
        const FileMoveResult move = MoveBook(c.id, c.to);
        ASSERT_TRUE(move.ok()) << move.message;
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
        EXPECT_EQ(e.path().string().find(kStagingPrefix), std::string::npos) << e.path();

    // A task deleted into the recycle bin, where a book of the same name already lies.
    AddTask("r1", "古典哲学", "same.pdf");
    RecycleTask("r1");
    const std::string first = Book("r1", "file");
    EXPECT_EQ(first, save + "回收站/same.pdf");
    AddTask("r2", "古典哲学", "same.pdf");
    tag_BookRecord book;
    RecycleTask("r2", &book);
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
        const FileMoveResult move = MoveBook(c.id, BaseName(target));
        readOnly.reset();
        EXPECT_FALSE(move.ok()) << c.id;
        EXPECT_NE(move.message.find(file), std::string::npos) << move.message;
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
    const FileMoveResult move = RecycleTask("rf", &book);
    EXPECT_FALSE(move.ok());
    EXPECT_FALSE(move.message.empty());
    EXPECT_EQ(book.type, "回收站");
    EXPECT_EQ(book.file, file);
    EXPECT_EQ(Book("rf", "file"), file);
    EXPECT_EQ(ReadFile(file), "content of rf");
    EXPECT_TRUE(fs::exists(file + ".dlbt"));
}

TEST_F(BookTest, DeleteRemovesContentAndCompanion) {
    struct Case {
        const char* id;
        bool folder;
    } cases[] = {{"d1", false}, {"d2", true}};
    for (const auto& c : cases) {
        const std::string file = Shelve(c.id, "回收站", c.folder);
        ASSERT_TRUE(DeleteContent(file, CurrentContentRoots())) << c.id;
        EXPECT_FALSE(fs::exists(file)) << c.id;
        EXPECT_FALSE(fs::exists(file + ".dlbt")) << c.id;
        ASSERT_EQ(lib.RemoveBookRecord(c.id), 1);
        EXPECT_EQ(Book(c.id, "id"), "");
        EXPECT_EQ(FileText().find(std::string("id=\"") + c.id + "\""), std::string::npos);
    }
    EXPECT_EQ(lib.RemoveBookRecord("d1"), 0);
}

// What is not content inside the download root, judged after resolving links and "..",
// is neither moved nor deleted, whatever a record (hand-edited, restored from elsewhere)
// says: a move files the record under the new category and leaves the files where they
// lie (`kept`), and a delete leaves them. The library's own folders count as outside.
TEST_F(BookTest, WhatLiesOutsideTheDownloadRootIsNeitherMovedNorDeleted) {
    const std::string home = dir / "home";
    Put(home + "/notes.txt", "keep me");
    fs::create_directories(save + "回收站");
    fs::create_directory_symlink(home, save + "回收站/escape");
    Put(save + "古典哲学/other.pdf", "other book");
    const struct {
        const char* id;
        std::string file;
    } cases[] = {
        {"o1", home},
        {"o2", save + "回收站/../../home"},
        {"o3", save + "回收站/escape/notes.txt"},
        {"o5", save + "回收站/.."},
        {"o6", save + "古典哲学/"},
        {"o7", save + "torrent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Shelve(c.id, "回收站");
        lib.SetBookAttribute(c.id, "file", c.file, 1);
        EXPECT_FALSE(IsDeletableContent(c.file, CurrentContentRoots()));
        const FileMoveResult move = MoveBook(c.id, "科普教育");
        EXPECT_TRUE(move.ok() && move.kept) << move.message;
        EXPECT_EQ(Book(c.id, "type"), "科普教育");
        EXPECT_EQ(Book(c.id, "file"), c.file);
        EXPECT_FALSE(DeleteContent(c.file, CurrentContentRoots()));
        EXPECT_EQ(ReadFile(home + "/notes.txt"), "keep me");
        EXPECT_EQ(ReadFile(save + "古典哲学/other.pdf"), "other book");
        EXPECT_TRUE(fs::is_directory(save + "回收站"));
        EXPECT_FALSE(fs::exists(save + "科普教育/home"));
        EXPECT_FALSE(fs::exists(save + "科普教育/notes.txt"));
        EXPECT_FALSE(fs::exists(save + "科普教育/古典哲学"));
    }
    // A link inside the recycle bin is content like any other: the link goes, not what it names.
    EXPECT_TRUE(DeleteContent(save + "回收站/escape", CurrentContentRoots()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(save + "回收站/escape")));
    EXPECT_EQ(ReadFile(home + "/notes.txt"), "keep me");
}

// A move the program did not live to finish leaves its staging copy in the target
// folder; the next start deletes it, but not one a record points at (the content lay only
// there), nor a file of the user's that merely looks like one of the old names.
TEST_F(BookTest, StagingCopiesOfInterruptedMovesGoAtTheNextStart) {
    const std::string stray = save + "古典哲学/" + kStagingPrefix + "123456-big.pdf";
    const std::string strayFolder = save + "回收站/" + kStagingPrefix + "42-set";
    const std::string owned = save + "漫画系列/" + kStagingPrefix + "7-kept.pdf";
    Put(stray, "half a copy");
    Put(strayFolder + "/part1.pdf", "half");
    Put(owned, "the only copy");
    Put(save + "古典哲学/notes.part-123456", "the user's");
    EXPECT_EQ(RemoveStagingCopies(CurrentContentRoots(), {owned}), 2);
    EXPECT_FALSE(fs::exists(stray));
    EXPECT_FALSE(fs::exists(strayFolder));
    EXPECT_EQ(ReadFile(owned), "the only copy");
    EXPECT_EQ(ReadFile(save + "古典哲学/notes.part-123456"), "the user's");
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
    ASSERT_EQ(lib.RemoveBookRecord("dup"), 1);
    ASSERT_EQ(ReadBookRecords(lib.Document()).size(), 1u);
    EXPECT_EQ(ReadBookRecords(lib.Document())[0].file, books[1].file);
}
