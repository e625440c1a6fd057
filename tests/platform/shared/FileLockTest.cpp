// The file lock that decides which process works on something.
#include <gtest/gtest.h>

#include <memory>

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
