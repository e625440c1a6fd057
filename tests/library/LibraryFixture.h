#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ReadOnlyFolder.h"
#include "TestSupport.h"
#include "library/Library.h"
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
    static void Put(const std::string& file, const std::string& data) {
        std::filesystem::create_directories(DirName(file));
        testsupport::WriteFile(file, data);
    }

    testsupport::TempDir dir;
    std::string path = dir / "download.xml";
    std::string save = dir / "save/";
    CLibrary lib;
};
