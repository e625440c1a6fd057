#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ReadOnlyFolder.h"
#include "TestSupport.h"
#include "library/ContentMove.h"
#include "library/Library.h"
#include "library/LibraryPaths.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "util/FileSystem.h"
#include "xml/XmlDocument.h"

// A program folder of its own, a save folder inside it and an opened library.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("QUORVIA_HOME", dir.path().c_str(), 1);
        TheIni().SetString(kConfigSection, "savePath", save);
        ASSERT_EQ(lib.Open(path).status, LibraryOpenStatus::kCreated);
    }
    void TearDown() override { ::unsetenv("QUORVIA_HOME"); }

    // A task whose content is a file (or a folder when `folder`) already on disk.
    std::string AddTask(const std::string& id, const std::string& type, const std::string& name,
                        bool folder = false) {
        lib.AddTaskRecord(id, save + "torrent/" + id + ".torrent", "书" + id, "10" + id, "作者", type,
                          TaskFigures{5000, 42, name});
        std::string file;
        GetTask(id, "file", file);
        if (folder) {
            Put(file + "/part1.pdf", "one");
            Put(file + "/sub/part2.pdf", "two two");
        } else {
            Put(file, "content of " + id);
        }
        Put(file + ".dlbt", "resume");
        Put(save + "torrent/" + id + ".torrent", "d4:infoe");
        return file;
    }
    void GetTask(const std::string& id, const std::string& attr, std::string& out) {
        GetListItemAttribute(lib.Document(), "list", "id", id, attr, out);
    }
    std::string Book(const std::string& id, const std::string& attr) {
        std::string out;
        lib.GetBookAttribute(id, attr, out);
        return out;
    }
    std::string FileText() { return testsupport::ReadFile(path); }
    // What the engine's mover does with a book filed under `category`: its content, then
    // its record once the content is in place (or kept where it lies).
    FileMoveResult MoveBook(const std::string& id, const std::string& category) {
        const std::string folder = GetCategoryFolder(category);
        std::string moved;
        const FileMoveResult r = MoveContent(lib.FindBookRecord(id).value_or(tag_BookRecord{}).file, folder, moved,
                                             lib.ContentPathsInto(folder), CurrentContentRoots());
        if (r.ok()) lib.MoveBookRecord(id, category, moved);
        return r;
    }
    // And with a task deleted into the recycle bin.
    FileMoveResult RecycleTask(const std::string& id, tag_BookRecord* book = nullptr) {
        const std::string recycle = GetRecycleFolder();
        std::string moved;
        const FileMoveResult r = MoveContent(lib.FindTaskRecord(id).value_or(tag_TaskRecord{}).file, recycle, moved,
                                             lib.ContentPathsInto(recycle), CurrentContentRoots());
        lib.RecycleTask(id, moved, book);
        return r;
    }
    static void Put(const std::string& file, const std::string& data) {
        std::filesystem::create_directories(DirName(file));
        testsupport::WriteFile(file, data);
    }

    testsupport::TempDir dir;
    std::string path = dir / "download.xml";
    std::string save = dir / "save/";
    CLibrary lib;
};
