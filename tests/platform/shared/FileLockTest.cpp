// The file lock that decides which process works on something.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "PlatformTestSupport.h"
#include "platform/FileLock.h"

using platformtest::ScratchDir;
using State = CFileLock::State;

TEST(FileLock, OneHolderAtATimeAndTheNextTakesItOnceItGoes) {
    ScratchDir dir;
    const std::string path = dir / "lock";
    auto first = std::make_unique<CFileLock>();
    ASSERT_EQ(first->Acquire(path), State::kOurs);
    EXPECT_TRUE(platformtest::Exists(path));
    EXPECT_EQ(first->Acquire(path), State::kOurs);  // stays ours

    CFileLock second;
    EXPECT_EQ(second.Acquire(path), State::kTaken);
    first.reset();
    EXPECT_EQ(second.Acquire(path), State::kOurs);
}

TEST(FileLock, NoFileToLockIsUnavailable) {
    ScratchDir dir;
    CFileLock lock;
    EXPECT_EQ(lock.Acquire(""), State::kUnavailable);
    EXPECT_EQ(lock.Acquire(dir / "no such folder/lock"), State::kUnavailable);
    EXPECT_EQ(lock.Acquire(dir / "lock"), State::kOurs);  // a failed try leaves it free to take
}

#ifndef _WIN32
namespace {

// Makes a file one that this account may only read: by its mode for a normal user, by
// the immutable flag for root (whom modes do not stop). False when neither works here.
bool MakeReadOnly(const std::string& path, bool on) {
    if (::geteuid() != 0) return ::chmod(path.c_str(), on ? 0400 : 0600) == 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

}  // namespace

// Something under the lock's name that cannot be opened, or is not a plain file, blocks
// the lock: nobody can tell whether it is taken. (Cases that fail for root as well.)
TEST(FileLock, WhatCannotServeAsTheLockBlocksIt) {
    ScratchDir dir;
    WriteText(dir / "book", "kept");
    const std::function<int(const std::string&)> plants[] = {
        [&](const std::string& p) { return ::symlink((dir / "book").c_str(), p.c_str()); },
        [&](const std::string& p) { return ::symlink((dir / "nowhere").c_str(), p.c_str()); },
        [](const std::string& p) { return ::mkdir(p.c_str(), 0700); },
        [](const std::string& p) { return ::mkfifo(p.c_str(), 0600); },
    };
    int n = 0;
    for (const auto& plant : plants) {
        const std::string path = dir / ("lock" + std::to_string(++n));
        ASSERT_EQ(plant(path), 0) << n;
        CFileLock lock;
        EXPECT_EQ(lock.Acquire(path), State::kBlocked) << n;
    }
    EXPECT_EQ(ReadText(dir / "book"), "kept");
    EXPECT_FALSE(Exists(dir / "nowhere"));
}

// A lock file this account may only read (left on a medium now read-only) still locks.
TEST(FileLock, ALockFileThatCanOnlyBeReadStillLocks) {
    ScratchDir dir;
    const std::string path = dir / "lock";
    WriteText(path, "");
    if (!MakeReadOnly(path, true)) GTEST_SKIP() << "no way to make a file read-only here";
    {
        CFileLock first;
        EXPECT_EQ(first.Acquire(path), State::kOurs);
        CFileLock second;
        EXPECT_EQ(second.Acquire(path), State::kTaken);
    }
    MakeReadOnly(path, false);
}
#endif
