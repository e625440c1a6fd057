// Exit signals reach the event loop as one call; a signal started ignored stays ignored.
#include <gtest/gtest.h>

#include <csignal>

#include <QCoreApplication>

#include "TestSupport.h"
#include "platform/ExitSignals.h"

using testsupport::WaitFor;

namespace {

// Each signal is only noted inside the handler; the callback later runs once from the event loop
// with that signal's number.
TEST(ExitSignals, SignalBecomesOneCallInTheLoop) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        std::vector<int> calls;
        {
            CExitSignals catcher([&](int s) { calls.push_back(s); });
            ASSERT_TRUE(catcher.IsInstalled());
            ::raise(sig);
            EXPECT_TRUE(calls.empty()) << "nothing runs inside the handler";
            // The call is allowed up to five seconds to come through the loop.
            ASSERT_TRUE(WaitFor([&] { return !calls.empty(); }, std::chrono::seconds(5), true));
            EXPECT_EQ(calls, std::vector<int>{sig});
            // The default action is back for a second one: checked without raising it.
            struct sigaction now {};
            ::sigaction(sig, nullptr, &now);
            // After the first signal the handler is already reset to the default, so a second one
            // would take its normal action.
            EXPECT_EQ(now.sa_handler, SIG_DFL);
        }
        struct sigaction after {};
        ::sigaction(sig, nullptr, &after);
        EXPECT_EQ(after.sa_handler, SIG_DFL);
    }
}

TEST(ExitSignals, StartedIgnoredStaysIgnored) {
    // SIGHUP is ignored before the catcher exists, and the catcher must leave it ignored.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old {};
    ::sigaction(SIGHUP, &ignore, &old);
    int calls = 0;
    {
        CExitSignals catcher([&](int) { ++calls; });
        ::raise(SIGHUP);
        // Running the loop once gives any call queued for SIGHUP its chance, so a count of one
        // proves it never came.
        QCoreApplication::processEvents();
        ::raise(SIGTERM);
        ASSERT_TRUE(WaitFor([&] { return calls > 0; }, std::chrono::seconds(5), true));
        EXPECT_EQ(calls, 1);
    }
    struct sigaction now {};
    ::sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    ::sigaction(SIGHUP, &old, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The catcher delivers its call through the Qt event loop, so the application object must
    // exist before the tests run.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
