#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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
