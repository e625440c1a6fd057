/*
 * Tests how CLibrary keeps download tasks in its XML file. The checks cover the attribute order
 * and values AddTaskRecord writes, the confinement of a task's file path to the save folder, and
 * progress and state saves that touch only known ids. They also cover shelving a task into the
 * book list with a UTC date and its bookmark, and recycling content into the recycle folder
 * without taking names other records hold. Most checks reload the saved file into a fresh
 * CXmlDocument, so they see what reached disk rather than the in-memory document.
 */
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>

#include "LibraryFixture.h"
#include "library/LibraryPaths.h"
#include "xml/XmlDocument.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;

namespace {

// Attribute names of the first element `tag` in the saved file, in file order.
std::string AttributeOrder(const std::string& text, const std::string& tag) {
    // Finds the first self-closing element of that tag and joins the names before each =" with
    // commas. For example, <f id="1" file="x" /> gives "id,file". An element that is not
    // self-closing gives "".
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("<" + tag + " ([^>]*)/>"))) return "";
    std::string names, attrs = m[1];
    const std::regex attr("([A-Za-z]+)=\"");
    for (auto it = std::sregex_iterator(attrs.begin(), attrs.end(), attr); it != std::sregex_iterator(); ++it)
        names += (names.empty() ? "" : ",") + (*it)[1].str();
    return names;
}

}  // namespace

TEST_F(LibraryTest, AddTaskRecordWritesEveryAttributeInOrder) {
    // The size of 10000 bytes is stored as text: 10000 / 1024 = 9.765 becomes "9.77 KB". The file
    // path is built as the save folder, then the type as a folder, then the name.
    lib.AddTaskRecord("11", save + "torrent/a.torrent", "红楼梦", "123", "曹雪芹", "我的书架",
                      TaskFigures{10000, 3, "红楼梦.pdf"});
    const std::string text = FileText();
    EXPECT_EQ(AttributeOrder(text, "task"),
              "id,torrent,bookName,bookID,author,type,status,size,progress,file");
    struct Case {
        const char* attr;
        std::string value;
    } cases[] = {
        {"torrent", save + "torrent/a.torrent"},
        {"bookName", "红楼梦"},
        {"bookID", "123"},
        {"author", "曹雪芹"},
        {"type", "我的书架"},
        {"status", "0"},
        {"size", "9.77 KB"},
        {"progress", "3"},
        {"file", save + "我的书架/红楼梦.pdf"},
    };
    // The values are read back from disk, so this proves they were saved.
    CXmlDocument reread;
    ASSERT_EQ(reread.Load(path), 1);
    for (const auto& c : cases) {
        std::string v;
        GetListItemAttribute(reread, "list", "id", "11", c.attr, v);
        EXPECT_EQ(v, c.value) << c.attr;
    }
}

TEST_F(LibraryTest, TaskFileStaysInsideTheSaveFolder) {
    struct Case {
        const char* id;
        const char* type;
        std::string name;
        std::string file;
        const char* size;
    } cases[] = {
        {"1", "", "a.pdf", save + "a.pdf", "?"},
        {"2", "../../etc", "a.pdf", save + "a.pdf", "?"},
        {"3", "古典哲学", "../../x", save + "古典哲学/.._.._x", "?"},
        {"4", "古典哲学", "", save + "古典哲学/4", "?"},
        {"5", "古典哲学", "..", save + "古典哲学/5", "?"},
    };
    for (const auto& c : cases) {
        // A size of all ones stores "?" as the size in every case.
        lib.AddTaskRecord(c.id, "t", "b", "1", "a", c.type, TaskFigures{~0ull, 0, c.name});
        std::string file, size;
        GetTask(c.id, "file", file);
        GetTask(c.id, "size", size);
        EXPECT_EQ(file, c.file) << c.id;
        EXPECT_EQ(size, c.size) << c.id;
    }
}

// The minute's progress save: every known task in one save; unknown ids and negative
// values change nothing, and nothing at all leaves the file as it was.
TEST_F(LibraryTest, SaveTaskProgressWritesEveryTaskAtOnce) {
    // Both records start with status "0" and progress values 10 and 20.
    lib.AddTaskRecord("a", "t1", "b", "1", "x", "", TaskFigures{1, 10, "one"});
    lib.AddTaskRecord("b", "t2", "b", "2", "x", "", TaskFigures{1, 20, "two"});
    const std::string before = FileText();
    // An unknown id and a negative progress are both skipped, so the save leaves the file exactly
    // as it was.
    lib.SaveTaskProgress({{"nope", 5}, {"a", -1}});
    EXPECT_EQ(FileText(), before);
    // Known ids are updated in a single call and "nope" is ignored.
    lib.SaveTaskProgress({{"a", 33}, {"b", 77}, {"nope", 5}});
    CXmlDocument reread;
    ASSERT_EQ(reread.Load(path), 1);
    const auto tasks = ReadTaskRecords(reread);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].progress, "33");
    EXPECT_EQ(tasks[1].progress, "77");
    // A progress save leaves the status alone.
    EXPECT_EQ(tasks[0].status, "0");
}

TEST_F(LibraryTest, SaveTaskStateChangesTheFirstMatchOnly) {
    // Two records share the id "dup", and only the first one may change.
    lib.AddTaskRecord("dup", "t1", "b", "1", "a", "", TaskFigures{1, 10, "one"});
    lib.AddTaskRecord("dup", "t2", "b", "1", "a", "", TaskFigures{1, 20, "two"});
    struct Case {
        int progress;
        std::optional<TaskState> status;
        const char* expectStatus;
        const char* expectProgress;
    } cases[] = {
        {-1, TaskState::Stopped, "1", "10"},  // only the status
        {55, std::nullopt, "1", "55"},        // only the progress
        {0, TaskState::Running, "0", "0"},    // both; zero is a progress
    };
    for (const auto& c : cases) {
        lib.SaveTaskState("dup", c.progress, c.status);
        CXmlDocument reread;
        ASSERT_EQ(reread.Load(path), 1);
        const auto tasks = ReadTaskRecords(reread);
        ASSERT_EQ(tasks.size(), 2u);
        EXPECT_EQ(tasks[0].status, c.expectStatus);
        EXPECT_EQ(tasks[0].progress, c.expectProgress);
        EXPECT_EQ(tasks[1].status, "0");
        EXPECT_EQ(tasks[1].progress, "20");
    }
    const std::string before = FileText();
    // An unknown id writes nothing.
    lib.SaveTaskState("nope", 99, TaskState::Stopped);
    EXPECT_EQ(FileText(), before);

    // Shelving takes the first of the two as well and leaves the second a task.
    tag_BookRecord book;
    ASSERT_EQ(lib.ShelveTask("dup", &book), 1);
    EXPECT_EQ(book.torrent, "t1");
    const auto left = ReadTaskRecords(lib.Document());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].torrent, "t2");
}

TEST_F(LibraryTest, ShelvingTheFirstDownloadMakesTheShelf) {
    const std::string file = AddTask("7", "小说传记", "活着.pdf");
    // Twelve hours away from UTC, on the side where the local date differs right now.
    const auto now = std::chrono::system_clock::now();
    // This is true when less than twelve hours have passed since UTC midnight. At 03:00 UTC, the
    // POSIX zone "XYZ+12" is twelve hours behind UTC, which is 15:00 on the previous day. After
    // noon, "XYZ-12" is twelve hours ahead and already on the next day. Either way the local date
    // differs from the UTC date.
    const bool morning = now - std::chrono::floor<std::chrono::days>(now) < std::chrono::hours(12);
    const char* oldTz = std::getenv("TZ");
    const std::string savedTz = oldTz ? oldTz : "";
    ::setenv("TZ", morning ? "XYZ+12" : "XYZ-12", 1);
    ::tzset();
    // The expected date is the UTC day, so a match shows that the shelving date ignores the local
    // zone.
    const std::chrono::year_month_day utc{std::chrono::floor<std::chrono::days>(now)};
    char expectedDate[16];
    std::snprintf(expectedDate, sizeof expectedDate, "%04d-%02u-%02u", static_cast<int>(utc.year()),
                  static_cast<unsigned>(utc.month()), static_cast<unsigned>(utc.day()));
    tag_BookRecord book;
    // Shelving an unknown id returns 0.
    EXPECT_EQ(lib.ShelveTask("nope", &book), 0);
    ASSERT_EQ(lib.ShelveTask("7", &book), 1);
    // Restores TZ, or removes it if it was not set before.
    oldTz ? ::setenv("TZ", savedTz.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();

    CXmlDocument reread;
    ASSERT_EQ(reread.Load(path), 1);
    CXmlNode root = reread.GetRoot();
    // The root now holds an empty task list and an "fl" list with the one shelved book.
    ASSERT_EQ(root.GetChildCount(), 2);
    EXPECT_EQ(root.GetChild(0).GetName(), "list");
    EXPECT_EQ(root.GetChild(0).GetChildCount(), 0);
    EXPECT_EQ(root.GetChild(1).GetName(), "fl");
    ASSERT_EQ(root.GetChild(1).GetChildCount(), 1);
    // A shelved record drops status, size and progress and adds the date at the end.
    EXPECT_EQ(AttributeOrder(FileText(), "f"), "id,torrent,bookName,bookID,author,type,file,date");

    EXPECT_EQ(book.id, "7");
    EXPECT_EQ(book.type, "小说传记");
    EXPECT_EQ(book.file, file);
    EXPECT_EQ(book.bookName, "书7");
    EXPECT_EQ(book.author, "作者");
    EXPECT_EQ(book.date, expectedDate);
    EXPECT_EQ(Book("7", "date"), book.date);
    // Shelved in place: the content and its companion stay where the kernel put them.
    EXPECT_EQ(ReadFile(file), "content of 7");
    EXPECT_TRUE(fs::exists(file + ".dlbt"));
    EXPECT_EQ(book.torrent, save + "torrent/7.torrent");
}

TEST_F(LibraryTest, ShelvingTakesTheFileBookmarkOver) {
    const std::string file = AddTask("8", "", "围城.pdf");
    // Only the bookmark whose file matches the task's content path is moved into the book.
    lib.SetFileBookmark(file, "12", 1);
    lib.SetFileBookmark("/other.pdf", "3", 1);
    ASSERT_EQ(lib.ShelveTask("8"), 1);
    EXPECT_EQ(Book("8", "bookmark"), "12");
    CXmlDocument reread;
    ASSERT_EQ(reread.Load(path), 1);
    // The moved bookmark is gone from the file bookmarks, and the unrelated one stays.
    const auto marks = ReadFileBookmarks(reread);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].file, "/other.pdf");
    const auto books = ReadBookRecords(reread);
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0].bookmark, "12");
}

TEST_F(LibraryTest, RecyclingMovesFilesAndFolders) {
    struct Case {
        const char* id;
        bool folder;
    } cases[] = {{"f1", false}, {"f2", true}};
    for (const auto& c : cases) {
        // The content is named "book-f1" or "book-f2". For f2 it is a folder with a nested
        // subfolder.
        const std::string file = AddTask(c.id, "科普教育", "book-" + std::string(c.id, c.id + 2), c.folder);
        tag_BookRecord book;
        const FileMoveResult move = RecycleTask(c.id, &book);
        EXPECT_TRUE(move.ok()) << move.message;
        EXPECT_EQ(book.type, "回收站");
        // The content keeps its base name inside the recycle folder, and the record takes the
        // recycle type.
        EXPECT_EQ(book.file, GetRecycleFolder() + BaseName(file));
        EXPECT_EQ(Book(c.id, "type"), "回收站");
        EXPECT_EQ(Book(c.id, "file"), book.file);
        // Neither the content nor its ".dlbt" companion remains at the old path.
        EXPECT_FALSE(fs::exists(file)) << c.id;
        EXPECT_FALSE(fs::exists(file + ".dlbt")) << c.id;
        if (c.folder) {
            EXPECT_EQ(ReadFile(book.file + "/part1.pdf"), "one");
            EXPECT_EQ(ReadFile(book.file + "/sub/part2.pdf"), "two two");
        } else {
            EXPECT_EQ(ReadFile(book.file), std::string("content of ") + c.id);
        }
    }
}

// A name in the recycle bin that another record points at stays free, however that record
// spells the path; records elsewhere do not take names there.
TEST_F(LibraryTest, RecyclingLeavesTheNamesOtherRecordsHold) {
    // Each case adds a record "x"+id whose file attribute is set by hand, and no file exists at
    // that path, so only the record reserves the name. It then recycles task id, whose content has
    // that same name.
    const std::string recycle = GetRecycleFolder();
    const struct {
        const char* id;
        std::string held;  // what another record's "file" says
        const char* lands;
    } cases[] = {
        {"h1", recycle + "held1.pdf", "held1 (2).pdf"},
        {"h2", save + "科普教育/../回收站/./held2.pdf", "held2 (2).pdf"},
        {"h3", save + "科普教育/held3.pdf", "held3.pdf"},
    };
    for (const auto& c : cases) {
        lib.AddTaskRecord(std::string("x") + c.id, "t", "b", "1", "a", "古典哲学", TaskFigures{});
        SetListItemAttribute(lib.Document(), "list", "id", std::string("x") + c.id, "file", c.held, 0, nullptr);
        // Uses the id's second character, so "h1" gives "held1.pdf".
        const std::string name = std::string("held") + c.id[1] + ".pdf";
        AddTask(c.id, "漫画系列", name);
        tag_BookRecord book;
        RecycleTask(c.id, &book);
        EXPECT_EQ(book.file, recycle + c.lands) << c.id;
        EXPECT_EQ(ReadFile(book.file), std::string("content of ") + c.id) << c.id;
    }
}

TEST_F(LibraryTest, RecyclingATaskWithoutContentStillShelvesIt) {
    // No content was ever put on disk for this task.
    lib.AddTaskRecord("9", "t", "b", "1", "a", "古典哲学", TaskFigures{~0ull, 0, "never.pdf"});
    tag_BookRecord book;
    const FileMoveResult move = RecycleTask("9", &book);
    // The missing content does not fail the move, and the record still becomes a book at the
    // recycle path under its name.
    EXPECT_TRUE(move.ok());
    EXPECT_EQ(book.file, GetRecycleFolder() + "never.pdf");
    EXPECT_EQ(ReadTaskRecords(lib.Document()).size(), 0u);
}
