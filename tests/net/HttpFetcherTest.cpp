// The fetcher's notification protocol against the demo site's fault paths.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "DemoSiteProcess.h"
#include "net/HttpFetcher.h"
#include "net/SiteLinks.h"
#include "util/FileSystem.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

constexpr unsigned kMsg = 1026;

// A server on 127.0.0.1 that accepts every connection, sends `reply` (perhaps nothing)
// and then holds the connection open without another byte until it goes.
class StallingServer {
public:
    explicit StallingServer(std::string reply) : m_reply(std::move(reply)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(m_listen, 8) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~StallingServer() {
        m_stop = true;
        m_thread.join();
        for (int fd : m_held) ::close(fd);
        ::close(m_listen);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/stalled"; }
    int Accepted() const { return m_accepted; }

private:
    void Serve() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            if (!m_reply.empty()) (void)!::send(fd, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
            m_held.push_back(fd);
            ++m_accepted;
        }
    }

    std::string m_reply;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::vector<int> m_held;  // the serving thread's until it is joined
    std::thread m_thread;
};

class HttpFetcherTest : public DemoSiteSuite<HttpFetcherTest> {
protected:
    // Waits until the fetch has posted its last notification (DONE or FAILED).
    bool WaitEnd(MessageQueue& q, std::chrono::milliseconds timeout = 20s) {
        return WaitFor(
            [&] {
                for (const auto& m : q.Snapshot())
                    if (FetchCodeOf(m.wParam) == FETCH_DONE || FetchCodeOf(m.wParam) == FETCH_FAILED)
                        return true;
                return false;
            },
            timeout);
    }

    static std::vector<unsigned> Codes(const MessageQueue& q) {
        std::vector<unsigned> codes;
        for (const auto& m : q.Snapshot()) codes.push_back(FetchCodeOf(m.wParam));
        return codes;
    }

    static std::string Pattern(std::size_t n) {
        std::string s(n, '\0');
        for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
        return s;
    }
};

// A 10 000-byte body: CONNECTED, ten PROGRESS with the exact percentages, DONE, cookie on each.
TEST_F(HttpFetcherTest, TenThousandBytesReportTenChunks) {
    MessageQueue q;
    CHttpFetcher fetcher("Quorvia-Test");
    fetcher.Fetch(&q, kMsg, s_site->Url("/fault/body?size=10000"), {}, 0, 77);
    ASSERT_TRUE(WaitEnd(q));
    const auto msgs = q.Snapshot();
    ASSERT_EQ(msgs.size(), 12u);
    EXPECT_EQ(FetchCodeOf(msgs.front().wParam), FETCH_CONNECTED);
    const unsigned expected[] = {10, 20, 30, 40, 51, 61, 71, 81, 92, 100};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(FetchCodeOf(msgs[1 + i].wParam), FETCH_PROGRESS);
        EXPECT_EQ(FetchPercentOf(msgs[1 + i].wParam), expected[i]);
    }
    EXPECT_EQ(msgs.back().wParam, FETCH_DONE);
    for (const auto& m : msgs) {
        EXPECT_EQ(m.msg, kMsg);
        EXPECT_EQ(m.lParam, 77);
    }
    ASSERT_NE(fetcher.GetBuffer(), nullptr);
    EXPECT_EQ(fetcher.GetBodySize(), 10000u);
    EXPECT_EQ(std::string(fetcher.GetBuffer(), 10000), Pattern(10000));
    EXPECT_EQ(fetcher.GetBuffer()[10000], '\0');
}

// Failures: which notifications come before the final FETCH_FAILED.
TEST_F(HttpFetcherTest, FailuresEndWithFetchFailed) {
    struct Case {
        const char* path;
        bool connected;  // FETCH_CONNECTED expected first
    } cases[] = {
        {"/fault/status/404", false},  // only 200 and 206 are accepted
        {"/fault/status/500", false},
        {"/fault/body?size=0", true},                // an empty body never succeeds
        {"/fault/short?size=5000&send=2000", true},  // body ends before its length
        {"/fault/huge", false},                      // over the size cap
        {"/fault/redirect?to=/fault/status/404", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        MessageQueue q;
        CHttpFetcher fetcher;
        fetcher.Fetch(&q, kMsg, s_site->Url(c.path), {}, 0, 0);
        ASSERT_TRUE(WaitEnd(q));
        fetcher.Stop();
        const auto codes = Codes(q);
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), FETCH_FAILED);
        EXPECT_EQ(codes.front() == FETCH_CONNECTED, c.connected);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), FETCH_DONE), 0);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), FETCH_FAILED), 1);
    }
}

// A server that accepts and then falls silent, before its header or in the middle of its
// body: the fetch fails once no byte has come for the stall limit (here one second).
TEST_F(HttpFetcherTest, StalledServerFails) {
    struct Case {
        const char* what;
        std::string reply;
        bool connected;
    } cases[] = {
        {"silent from the start", "", false},
        {"silent after part of the body",
         "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(1500, 'x'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StallingServer server(c.reply);
        MessageQueue q;
        CHttpFetcher fetcher;
        fetcher.SetStallLimit(1s);
        fetcher.Fetch(&q, kMsg, server.Url(), {}, 0, 0);
        ASSERT_TRUE(WaitEnd(q, 30s)) << "the fetch still waits for a server that sends nothing";
        EXPECT_EQ(server.Accepted(), 1);
        const auto codes = Codes(q);
        EXPECT_EQ(codes.back(), FETCH_FAILED);
        EXPECT_EQ(codes.front() == FETCH_CONNECTED, c.connected);
        EXPECT_TRUE(WaitFor([&] { return !fetcher.IsRunning(); }, 5s)) << "the worker has ended";
    }
}

TEST_F(HttpFetcherTest, NothingListeningFails) {
    MessageQueue q;
    CHttpFetcher fetcher;
    fetcher.Fetch(&q, kMsg, "http://127.0.0.1:" + std::to_string(FreeTcpPort()) + "/x", {}, 0, 0);
    ASSERT_TRUE(WaitEnd(q));
    EXPECT_EQ(Codes(q), std::vector<unsigned>{FETCH_FAILED});
}

// 206 is accepted like 200; a body without Content-Length is read to its end; redirects are followed.
TEST_F(HttpFetcherTest, AcceptedBodies) {
    struct Case {
        const char* path;
        std::size_t size;
        std::size_t progress;
    } cases[] = {
        {"/fault/body?size=3000&status=206", 3000, 3},
        {"/fault/nolength?size=5000", 5000, 5},
        {"/fault/redirect?to=/fault/body%3Fsize%3D1500", 1500, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        MessageQueue q;
        CHttpFetcher fetcher;
        fetcher.Fetch(&q, kMsg, s_site->Url(c.path), {}, 0, 0);
        ASSERT_TRUE(WaitEnd(q));
        fetcher.Stop();
        const auto codes = Codes(q);
        EXPECT_EQ(codes.front(), FETCH_CONNECTED);
        EXPECT_EQ(codes.back(), FETCH_DONE);
        EXPECT_EQ(static_cast<std::size_t>(std::count(codes.begin(), codes.end(), FETCH_PROGRESS)),
                  c.progress);
        EXPECT_EQ(fetcher.GetBodySize(), c.size);
        EXPECT_EQ(std::string(fetcher.GetBuffer(), fetcher.GetBodySize()), Pattern(c.size));
    }
}

TEST_F(HttpFetcherTest, SendsRangeAndAgent) {
    MessageQueue q;
    CHttpFetcher fetcher("Quorvia-Agent");
    // The site answers the ranged request from byte 3 of its header echo (a 206).
    fetcher.Fetch(&q, kMsg, s_site->Url("/fault/headers"), {}, 3, 0);
    ASSERT_TRUE(WaitEnd(q));
    fetcher.Stop();
    EXPECT_EQ(Codes(q).back(), FETCH_DONE);
    EXPECT_EQ(fetcher.GetStatusCode(), 206u);
    const std::string text = fetcher.GetBodyText();
    EXPECT_NE(text.find("Range: bytes=3-"), std::string::npos) << text;
    EXPECT_NE(text.find("User-Agent: Quorvia-Agent"), std::string::npos) << text;
}

// A target file in a folder that does not exist yet: the chain is created, the body written.
TEST_F(HttpFetcherTest, WritesTargetFile) {
    TempDir dir;
    const std::string target = dir / "a/b/c/book.torrent";
    MessageQueue q;
    CHttpFetcher fetcher;
    fetcher.Fetch(&q, kMsg, s_site->Url("/fault/body?size=4000"), target, 0, 0);
    ASSERT_TRUE(WaitEnd(q));
    fetcher.Stop();
    EXPECT_EQ(Codes(q).back(), FETCH_DONE);
    EXPECT_EQ(ReadFile(target), Pattern(4000));
}

// A torrent whose URL ends in a name too long for a file name (120 Chinese characters) is
// still saved: the local name fits, and so does the fetcher's temporary file beside it.
TEST_F(HttpFetcherTest, LongTorrentNameIsSaved) {
    TempDir dir;
    std::string chinese;
    for (int i = 0; i < 120; ++i) chinese += "书";
    const std::string url = s_site->Url("/bt/torrent/" + chinese + ".torrent");
    for (int round = 0; round < 2; ++round) {  // the second takes the "(1)" name
        const std::string target = MakeLocalTorrentPath(dir.path(), url);
        MessageQueue q;
        CHttpFetcher fetcher;
        fetcher.Fetch(&q, kMsg, s_site->Url("/fault/body?size=3000"), target, 0, 0);
        ASSERT_TRUE(WaitEnd(q));
        fetcher.Stop();
        EXPECT_EQ(Codes(q).back(), FETCH_DONE) << target;
        EXPECT_EQ(ReadFile(target), Pattern(3000));
    }
}

// Throttled progress (the installer's): one notification per whole percent at most, or
// after 100 ms without one; rising percentages ending at 100; a body of unknown length
// still ends with its last piece. A file target streams: the body is never in memory.
TEST_F(HttpFetcherTest, ThrottledProgressIntoAFile) {
    struct Case {
        const char* path;
        std::size_t size;
        bool known;
    } cases[] = {
        {"/fault/body?size=3000000", 3000000, true},
        {"/fault/slow?size=6000&chunk=1000&ms=150", 6000, true},
        {"/fault/nolength?size=200000", 200000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TempDir dir;
        const std::string target = dir / "Setup.exe";
        MessageQueue q;
        CHttpFetcher fetcher;
        fetcher.SetThrottledProgress(true);
        const auto start = std::chrono::steady_clock::now();
        fetcher.Fetch(&q, kMsg, s_site->Url(c.path), target, 0, 0);
        ASSERT_TRUE(WaitEnd(q));
        fetcher.Stop();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const auto msgs = q.Snapshot();
        ASSERT_GE(msgs.size(), 3u);
        EXPECT_EQ(FetchCodeOf(msgs.front().wParam), FETCH_CONNECTED);
        EXPECT_EQ(msgs.back().wParam, FETCH_DONE);
        std::vector<unsigned> percents;
        for (std::size_t i = 1; i + 1 < msgs.size(); ++i) {
            ASSERT_EQ(FetchCodeOf(msgs[i].wParam), FETCH_PROGRESS);
            percents.push_back(FetchPercentOf(msgs[i].wParam));
        }
        const auto ticks =
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed) / kFetchProgressInterval;
        EXPECT_LE(percents.size(), 101u + static_cast<std::size_t>(ticks) + 1);
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        EXPECT_EQ(percents.back(), c.known ? 100u : 0u);
        if (c.size == 6000) {
            EXPECT_EQ(percents.size(), 6u) << "a slow body reports every piece";
        }
        EXPECT_EQ(fetcher.GetBodySize(), c.size);
        EXPECT_EQ(fetcher.GetBodyText(), "") << "the body went to the file only";
        EXPECT_EQ(ReadFile(target), Pattern(c.size));
    }
}

// A failed fetch leaves an existing target as it was and no temporary file behind.
TEST_F(HttpFetcherTest, FailedFetchKeepsOldTarget) {
    TempDir dir;
    const std::string target = dir / "Setup.exe";
    WriteFile(target, "old installer");
    MessageQueue q;
    CHttpFetcher fetcher;
    fetcher.Fetch(&q, kMsg, s_site->Url("/fault/short?size=5000&send=1000"), target, 0, 0);
    ASSERT_TRUE(WaitEnd(q));
    fetcher.Stop();
    EXPECT_EQ(Codes(q).back(), FETCH_FAILED);
    EXPECT_EQ(ReadFile(target), "old installer");
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
    EXPECT_EQ(files, 1);
}

// A second Fetch while the first runs is dropped and posts nothing.
TEST_F(HttpFetcherTest, SecondFetchDuringFetchIsDropped) {
    MessageQueue q;
    CHttpFetcher fetcher;
    fetcher.Fetch(&q, kMsg, s_site->Url("/fault/delay?ms=500&size=100"), {}, 0, 1);
    fetcher.Fetch(&q, kMsg, s_site->Url("/fault/body?size=50"), {}, 0, 2);
    ASSERT_TRUE(WaitEnd(q));
    fetcher.Stop();
    for (const auto& m : q.Snapshot()) EXPECT_EQ(m.lParam, 1);
    EXPECT_EQ(Codes(q).back(), FETCH_DONE);
    EXPECT_EQ(fetcher.GetBodySize(), 100u);
}

// An owner may start the next fetch as soon as it sees the last notification, even while the
// worker is still on its way out (here it is held inside PostMsg).
TEST_F(HttpFetcherTest, FetchAgainRightAfterDone) {
    class SlowTarget : public MessageQueue {
    public:
        void PostMsg(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override {
            MessageQueue::PostMsg(msg, wParam, lParam);
            if (FetchCodeOf(wParam) == FETCH_DONE && lParam == 1) std::this_thread::sleep_for(300ms);
        }
    };
    SlowTarget q;
    CHttpFetcher fetcher;
    fetcher.Fetch(&q, kMsg, s_site->Url("/fault/body?size=10"), {}, 0, 1);
    ASSERT_TRUE(WaitEnd(q));
    fetcher.Fetch(&q, kMsg, s_site->Url("/fault/body?size=20"), {}, 0, 2);
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto msgs = q.Snapshot();
            return !msgs.empty() && msgs.back().lParam == 2 && FetchCodeOf(msgs.back().wParam) == FETCH_DONE;
        },
        10s));
    EXPECT_EQ(fetcher.GetBodySize(), 20u);
}

// Stop during a slow read aborts at once: FETCH_FAILED last, the thread gone on return.
TEST_F(HttpFetcherTest, StopDuringReadFails) {
    MessageQueue q;
    CHttpFetcher fetcher;
    fetcher.Fetch(&q, kMsg, s_site->Url("/fault/slow?size=100000&chunk=1024&ms=200"), {}, 0, 0);
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const auto& m : q.Snapshot())
                if (FetchCodeOf(m.wParam) == FETCH_PROGRESS) return true;
            return false;
        },
        10s));
    const auto start = std::chrono::steady_clock::now();
    fetcher.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_FALSE(fetcher.IsRunning());
    const auto codes = Codes(q);
    EXPECT_EQ(codes.back(), FETCH_FAILED);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), FETCH_DONE), 0);
    // The object is reusable afterwards.
    q.Clear();
    fetcher.Fetch(&q, kMsg, s_site->Url("/fault/body?size=10"), {}, 0, 0);
    ASSERT_TRUE(WaitEnd(q));
    EXPECT_EQ(Codes(q).back(), FETCH_DONE);
}

// Destroying a fetcher in the middle of a fetch joins the worker cleanly.
TEST_F(HttpFetcherTest, DestroyDuringFetch) {
    MessageQueue q;
    {
        CHttpFetcher fetcher;
        fetcher.Fetch(&q, kMsg, s_site->Url("/fault/slow?size=50000&chunk=512&ms=100"), {}, 0, 0);
        std::this_thread::sleep_for(150ms);
    }
    const auto codes = Codes(q);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), FETCH_FAILED);
}

}  // namespace
