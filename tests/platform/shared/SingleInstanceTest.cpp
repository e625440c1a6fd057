// One first instance per user, and the channel that a second start talks to it through.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "PlatformTestSupport.h"
#include "platform/InstanceRequests.h"
#include "platform/SingleInstance.h"

using namespace platformtest;
using namespace std::chrono_literals;
using qv::platform::CInstanceGuard;
using qv::platform::CRequestServer;
using qv::platform::ForwardResult;

namespace {

// A private runtime folder of its own, so that a client running on this machine is not
// disturbed (the Windows names carry the user and are made in the scratch Wine prefix).
class SingleInstance : public ::testing::Test {
protected:
#ifndef _WIN32
    ScratchDir m_dir;
    ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_dir.str()};
#endif
};

// Forwards from another thread as a second start does, with a guard of its own that finds
// the place taken (on Windows the mutex then belongs to that thread, as it would to the
// second process's).
std::future<ForwardResult> ForwardFromSecondStart(InstanceRequest request) {
    return std::async(std::launch::async, [request = std::move(request)] {
        CInstanceGuard guard;
        if (guard.Acquire() != CInstanceGuard::State::kTaken) return ForwardResult::kFailed;
        return qv::platform::ForwardToFirstInstance(request, guard, 20ms);
    });
}

bool Ready(std::future<ForwardResult>& f) { return f.wait_for(0s) == std::future_status::ready; }

}  // namespace

TEST_F(SingleInstance, OneGuardHoldsItUntilItGoes) {
    auto first = std::make_unique<CInstanceGuard>();
    ASSERT_EQ(first->Acquire(), CInstanceGuard::State::kOurs);
    EXPECT_EQ(first->Acquire(), CInstanceGuard::State::kOurs);  // stays ours
    CInstanceGuard second;
    EXPECT_EQ(second.Acquire(), CInstanceGuard::State::kTaken);
    first.reset();
    EXPECT_EQ(second.Acquire(), CInstanceGuard::State::kOurs);
}

TEST_F(SingleInstance, SenderWaitsUntilTheRequestIsHandledOnTheServersThread) {
    CInstanceGuard first;
    ASSERT_EQ(first.Acquire(), CInstanceGuard::State::kOurs);
    std::vector<InstanceRequest> seen;
    std::atomic<bool> handling{false};
    std::atomic<bool> release{false};
    const auto serverThread = std::this_thread::get_id();
    bool onServerThread = true;
    CRequestServer server([&](const InstanceRequest& r) {
        onServerThread = onServerThread && std::this_thread::get_id() == serverThread;
        seen.push_back(r);
        handling = true;
        // The handler may take as long as a dialog stays open (its loop runs meanwhile).
        PumpUntil([&] { return release.load(); }, 30s);
    });
    ASSERT_TRUE(server.Listen());

    InstanceRequest link{InstanceRequest::Kind::CopyData, kCopyDataLink, "quvo://5L2g|:|书"};
    auto sent = ForwardFromSecondStart(link);
    // Another thread looks at the sender while the handler runs on this one.
    std::atomic<bool> blockedWhileHandling{false};
    std::thread observer([&] {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!handling && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
        blockedWhileHandling = handling && sent.wait_for(300ms) == std::future_status::timeout;
        release = true;
    });
    const bool ended = PumpUntil([&] { return Ready(sent); }, 60s);
    observer.join();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(blockedWhileHandling) << "the sender returned before the handler did";
    EXPECT_EQ(sent.get(), ForwardResult::kDelivered);

    // The next sender is served by the same server.
    InstanceRequest show{InstanceRequest::Kind::Command, kCmdShowMainWindow, {}};
    auto second = ForwardFromSecondStart(show);
    ASSERT_TRUE(PumpUntil([&] { return Ready(second); }, 30s));
    EXPECT_EQ(second.get(), ForwardResult::kDelivered);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, InstanceRequest::Kind::CopyData);
    EXPECT_EQ(seen[0].value, kCopyDataLink);
    EXPECT_EQ(seen[0].data, link.data);
    EXPECT_EQ(seen[1].kind, InstanceRequest::Kind::Command);
    EXPECT_EQ(seen[1].value, static_cast<unsigned long>(kCmdShowMainWindow));
    EXPECT_TRUE(onServerThread);
}

// A first instance still starting (or already ending) has no channel: the sender waits for
// it as long as it holds the place, and takes the place once it is gone.
TEST_F(SingleInstance, SenderTakesThePlaceOfAFirstInstanceThatEnds) {
    auto first = std::make_unique<CInstanceGuard>();
    ASSERT_EQ(first->Acquire(), CInstanceGuard::State::kOurs);
    auto sent = ForwardFromSecondStart({InstanceRequest::Kind::Command, kCmdShowMainWindow, {}});
    EXPECT_EQ(sent.wait_for(300ms), std::future_status::timeout) << "gave up on a living first instance";
    first.reset();
    ASSERT_TRUE(PumpUntil([&] { return Ready(sent); }, 30s));
    EXPECT_EQ(sent.get(), ForwardResult::kFirstGone);
}

TEST_F(SingleInstance, TooLargeARequestIsNeverSent) {
    CInstanceGuard first;
    ASSERT_EQ(first.Acquire(), CInstanceGuard::State::kOurs);
    int calls = 0;
    CRequestServer server([&](const InstanceRequest&) { ++calls; });
    ASSERT_TRUE(server.Listen());
    auto sent = ForwardFromSecondStart(
        {InstanceRequest::Kind::CopyData, kCopyDataLink, std::string(kMaxInstancePayload + 1, 'q')});
    ASSERT_TRUE(PumpUntil([&] { return Ready(sent); }, 30s));
    EXPECT_EQ(sent.get(), ForwardResult::kFailed);
    EXPECT_EQ(calls, 0);
}
