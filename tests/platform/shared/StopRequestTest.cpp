// A console program's request to stop: a flag its loop reads, set from outside.
#include <gtest/gtest.h>

#include <memory>

#include "PlatformTestSupport.h"
#include "platform/StopRequest.h"

#ifdef _WIN32
#include "platform/win/Win32.h"
#else
#include <csignal>
#endif

using qv::platform::CStopRequest;

namespace {

// Ctrl+C in our own process group; false when there is no console to raise it in (Wine
// gives a program started without a terminal none).
bool PressCtrlC() {
#ifdef _WIN32
    return ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
#else
    return ::raise(SIGINT) == 0;
#endif
}

}  // namespace

TEST(StopRequest, OneAtATime) {
    auto first = std::make_unique<CStopRequest>();
    ASSERT_TRUE(first->IsInstalled());
    EXPECT_FALSE(first->Requested());
    CStopRequest second;
    EXPECT_FALSE(second.IsInstalled());
    first.reset();
    CStopRequest next;
    EXPECT_TRUE(next.IsInstalled());
}

TEST(StopRequest, CtrlCSetsTheFlagAndTheNextOneStartsClear) {
    {
        CStopRequest stop;
        ASSERT_TRUE(stop.IsInstalled());
        if (!PressCtrlC()) GTEST_SKIP() << "no console here";
        // Windows runs the handler on a thread of its own.
        EXPECT_TRUE(platformtest::PumpUntil([&] { return stop.Requested(); }, std::chrono::seconds(10)));
    }
    CStopRequest next;
    ASSERT_TRUE(next.IsInstalled());
    EXPECT_FALSE(next.Requested());
}

#ifndef _WIN32
TEST(StopRequest, SigtermStopsAndTheOldHandlingComesBack) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGTERM, &ignore, &before), 0);
    {
        CStopRequest stop;
        ASSERT_TRUE(stop.IsInstalled());
        ASSERT_EQ(::raise(SIGTERM), 0);
        EXPECT_TRUE(stop.Requested());
    }
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGTERM, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}
#endif
