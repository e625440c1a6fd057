// The text request against a server that drips its answer a byte a second: the deadline
// ends it as a network failure, and a request whose owner goes away ends at once.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <regex>

#include "DemoSiteProcess.h"
#include "Tarpit.h"
#include "net/HttpGetText.h"
#include "net/TextRequest.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

constexpr unsigned kAnswer = 0x501;

// The deadline fails the request as any network error does: curl's code as the status and
// the lines read so far, both for the blocking call and for the request on its worker.
TEST(TextRequestTest, DeadlineFailsADrippingAnswer) {
    Tarpit tarpit;
    ASSERT_TRUE(tarpit.ready());
    std::string text;
    long status = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HttpGetText(tarpit.Root() + "/bt/ver.txt", text, &status, {2s}), qv::Result::Fail);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    EXPECT_EQ(status, CURLE_OPERATION_TIMEDOUT);
    EXPECT_TRUE(std::regex_match(text, std::regex("x+\n"))) << text;

    MessageQueue owner;
    CTextRequest request;
    ASSERT_TRUE(request.Start(&owner, kAnswer, tarpit.Root() + "/login.php?un=a&pass=b", 2s));
    ASSERT_TRUE(WaitFor([&] { return owner.Size() == 1; }, 15s));
    EXPECT_EQ(owner.Snapshot().front().msg, kAnswer);
    EXPECT_FALSE(request.IsRunning());
    EXPECT_EQ(request.Result(), qv::Result::Fail);
}

// Destroyed while the server drips (its own deadline half a minute away): it returns
// within a few seconds and tells its owner nothing, for the owner is going away.
TEST(TextRequestTest, DestroyedWhileWaitingReturnsAtOnce) {
    Tarpit tarpit;
    ASSERT_TRUE(tarpit.ready());
    MessageQueue owner;
    auto request = std::make_unique<CTextRequest>();
    ASSERT_TRUE(request->Start(&owner, kAnswer, tarpit.Root() + "/bt/ver.txt"));
    ASSERT_TRUE(WaitFor([&] { return tarpit.Requests() == 1; }, 10s));
    const auto start = std::chrono::steady_clock::now();
    request.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kTextRequestDeadline / 3);
    EXPECT_EQ(owner.Size(), 0u);
}

}  // namespace
