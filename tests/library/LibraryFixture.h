#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "library/Library.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "util/FileSystem.h"
#include "xml/XmlDocument.h"

// Makes a folder unwritable for as long as it lives: by its mode for a normal user, by
// the immutable flag for root (whom modes do not stop). `ok` is false when neither works.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& path) : m_path(path) {
        namespace fs = std::filesystem;
        fs::create_directories(path);
        if (::geteuid() != 0) {
            fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec);
            ok = true;
        } else {
            ok = SetImmutable(true);
        }
    }
    ~ReadOnlyFolder() {
        namespace fs = std::filesystem;
        if (::geteuid() != 0)
            fs::permissions(m_path, fs::perms::owner_all);
        else if (ok)
            SetImmutable(false);
    }
    bool ok = false;

private:
    bool SetImmutable(bool on) {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    std::string m_path;
};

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
    std::string AddTask(const std::string& id, const std::string& type, const std::wstring& name,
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
