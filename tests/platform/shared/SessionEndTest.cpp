// A request to end from outside becomes one call on the watch's own thread.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "PlatformTestSupport.h"
#include "platform/SessionEnd.h"

#ifdef _WIN32
#include "platform/win/Win32.h"
#else
#include <csignal>
#endif

using namespace platformtest;
using qv::platform::CSessionEndWatch;
using qv::platform::EndRequest;

namespace {

// What the system sends when the user logs off: SIGHUP here; WM_QUERYENDSESSION, then
// WM_ENDSESSION, to every top-level window on Windows.
void LogOff() {
#ifdef _WIN32
    HWND window = nullptr;
    while ((window = ::FindWindowExW(nullptr, window, L"QuorviaSessionEnd", nullptr))) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(window, &pid);
        if (pid != ::GetCurrentProcessId()) continue;
        EXPECT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
        ::SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    }
#else
    ::raise(SIGHUP);
#endif
}

}  // namespace

TEST(SessionEnd, LogoffBecomesOneCallOnTheWatchThread) {
    std::vector<EndRequest> calls;
    const auto owner = std::this_thread::get_id();
    bool onOwner = true;
    CSessionEndWatch watch([&](EndRequest r) {
        onOwner = onOwner && std::this_thread::get_id() == owner;
        calls.push_back(r);
    });
    ASSERT_TRUE(watch.IsInstalled());
    LogOff();
    ASSERT_TRUE(PumpUntil([&] { return !calls.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(calls, std::vector<EndRequest>{EndRequest::kSessionEnd});
    EXPECT_TRUE(onOwner);
#ifdef _WIN32
    // A second one is the system's again (here that would end the test program itself).
    LogOff();
    EXPECT_EQ(calls.size(), 1u);
#endif
}

TEST(SessionEnd, OneWatchAtATime) {
    CSessionEndWatch first([](EndRequest) {});
    ASSERT_TRUE(first.IsInstalled());
    CSessionEndWatch second([](EndRequest) {});
    EXPECT_FALSE(second.IsInstalled());
}

#ifdef _WIN32
TEST(SessionEnd, ConsoleBreakReachesTheWatchThreadOnce) {
    std::vector<EndRequest> calls;
    CSessionEndWatch watch([&](EndRequest r) { calls.push_back(r); });
    ASSERT_TRUE(watch.IsInstalled());
    // Our own process group only. Wine gives a program started without a terminal no
    // console to raise the event in.
    if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) GTEST_SKIP() << "no console here";
    ASSERT_TRUE(PumpUntil([&] { return !calls.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(calls, std::vector<EndRequest>{EndRequest::kInterrupt});
    LogOff();  // handled at once, in the sending call
    EXPECT_EQ(calls.size(), 1u);
}
#endif
