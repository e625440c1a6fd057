// The blocking text request against the demo site.
#include <gtest/gtest.h>

#include "DemoSiteProcess.h"
#include "net/HttpGetText.h"
#include "util/UrlEncode.h"

using namespace testsupport;

namespace {

class HttpGetTextTest : public DemoSiteSuite<HttpGetTextTest> {
protected:
    // The body is URL-encoded so that CR, LF and non-ASCII bytes survive the query string. The
    // site then answers with that body as its text.
    static std::string Lines(const std::string& body) {
        return s_site->Url("/fault/lines?text=" + UrlEncode(body));
    }
};

// Each line comes back followed by a single line feed.
TEST_F(HttpGetTextTest, JoinsLines) {
    // The text is normalised to LF endings: each CRLF becomes LF, and a missing final feed is
    // added, so "a\nb" gives "a\nb\n".
    struct Case {
        std::string body, text;
    } cases[] = {
        {"1.0.0.2", "1.0.0.2\n"},
        {"第一行\r\n第二行\r\n", "第一行\n第二行\n"},
        {"a\nb", "a\nb\n"},
        {"<result>1</result>\r\n", "<result>1</result>\n"},
    };
    for (const auto& c : cases) {
        std::string text;
        // The status starts at -1 so that a call which never sets it fails the check for 200.
        long status = -1;
        EXPECT_EQ(HttpGetText(Lines(c.body), text, &status), qv::Result::Ok);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(status, 200);
    }
}

TEST_F(HttpGetTextTest, FollowsRedirect) {
    std::string text;
    long status = 0;
    // The reported status is that of the final answer after the redirect, 200, not the redirect's
    // own.
    EXPECT_EQ(HttpGetText(s_site->Url("/fault/redirect?to=/bt/ver.txt"), text, &status), qv::Result::Ok);
    EXPECT_EQ(text, "1.0.0.2\n");
    EXPECT_EQ(status, 200);
}

TEST_F(HttpGetTextTest, ErrorStatusGivesFailAndEmptyText) {
    // The "stale" value shows that a failure clears the text rather than leaving the caller's old
    // contents.
    std::string text = "stale";
    long status = 0;
    EXPECT_EQ(HttpGetText(s_site->Url("/fault/status/404"), text, &status), qv::Result::Fail);
    EXPECT_EQ(text, "");
    EXPECT_EQ(status, 404);
}

TEST_F(HttpGetTextTest, NetworkErrorGivesFailWithErrorCode) {
    std::string text;
    long status = 0;
    // FreeTcpPort gives a port nobody listens on, so the connection is refused and status carries
    // curl's code instead of an HTTP one.
    EXPECT_EQ(HttpGetText("http://127.0.0.1:" + std::to_string(FreeTcpPort()) + "/bt/ver.txt", text, &status),
              qv::Result::Fail);
    EXPECT_NE(status, 0);
    EXPECT_LT(status, 100);  // curl's error code, not an HTTP status
}

// Only absolute http(s) URLs are sent; anything else is refused before any traffic.
TEST_F(HttpGetTextTest, RefusesOtherUrls) {
    // The port is that of the live site, so these URLs would reach a working server if they were
    // sent at all.
    const std::string port = std::to_string(s_site->port());
    for (const std::string& url :
         {std::string("ftp://127.0.0.1:") + port + "/bt/ver.txt", std::string("/bt/ver.txt"),
          std::string("bt/ver.txt"), std::string("127.0.0.1:") + port + "/bt/ver.txt",
          std::string("file:///etc/hostname"), std::string("")}) {
        SCOPED_TRACE(url);
        std::string text = "stale";
        long status = -1;
        EXPECT_EQ(HttpGetText(url, text, &status), qv::Result::InvalidArg);
        EXPECT_EQ(text, "");
        EXPECT_EQ(status, 0);
    }
}

TEST_F(HttpGetTextTest, SendsAgentsAndAccept) {
    std::string text;
    // The site answers with the request headers it received, so the sent headers are searched for
    // in the text.
    ASSERT_EQ(HttpGetText(s_site->Url("/fault/headers"), text), qv::Result::Ok);
    EXPECT_NE(text.find("Accept: text/*"), std::string::npos) << text;
    EXPECT_NE(text.find("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1;"),
              std::string::npos)
        << text;
}

}  // namespace
