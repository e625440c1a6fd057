// The demo site: its pages, login, update files, torrents, tracker, faults, seeder and shutdown.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <curl/curl.h>

#include <QGuiApplication>
#include <QPdfDocument>

#include "DemoSiteProcess.h"
#include "bt/DLBT.h"
#include "net/SiteLinks.h"
#include "update/InstallerSignature.h"
#include "util/FileSystem.h"
#include "util/TextCodec.h"
#include "util/UrlEncode.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// Tests in this suite share one site, started once in SetUpTestSuite. Returning an empty list
// replaces the base's {"--no-seed"}, so this site runs its seeder, which SeederServesBooks waits
// for. What the tracker and upload page take in stays on that shared site for the tests that
// follow.
class DemoSiteTest : public DemoSiteSuite<DemoSiteTest> {
public:
    static std::vector<std::string> SiteArgs() { return {}; }  // with its seeder
};

// The status check is non-fatal and names the URL. The body comes back whatever the status, so a
// caller can assert an error status, such as 404, and simply drop the body.
std::string Get(const std::string& url, long expectStatus = 200) {
    std::string body;
    EXPECT_EQ(SimpleGet(url, &body), expectStatus) << url;
    return body;
}

// Every site address the client uses answers with its page.
TEST_F(DemoSiteTest, SitePaths) {
    // Each case pairs a path with a substring its page must contain. A miss reports the path, so
    // one failing page does not hide the others.
    struct Case {
        std::string path, marker;
    } cases[] = {
        {"/index.html", "quvo://dl/"},
        {"/bt/foot_ad.htm", "悦卷网"},
        {"/bt/ad.htm", "悦卷网"},
        {"/bt/dd_ad.htm", "悦卷网"},
        {"/bt/share_ad.htm", "悦卷网"},
        {"/bt/option_ad.htm", "悦卷网"},
        {"/bt/ss_ad.htm", "悦卷网"},
        {"/upload.php", "enctype=\"multipart/form-data\""},
        {"/article/index.html", "文章"},
        {"/article/8.html", "登录帮助"},
        {"/register.html", "注册"},
        {"/passport.php?action=userinfo", "我的账户"},
        {"/comment.php?bID=1001", "山居小记"},
        {SearchUrlPath("灯塔"), "海港来信"},
        {SearchUrlPath("长河"), "长河笔记"},
        {BookPagePath("2345"), "长河笔记"},
        {BookPagePath("1002"), "海港来信"},
        {"/quickread/", "速读"},
        {"/bt/ver.txt", "1.0.0.2"},
    };
    for (const auto& c : cases)
        EXPECT_NE(Get(s_site->Url(c.path)).find(c.marker), std::string::npos) << c.path;
    // A search with no hit still answers 200, with a not-found page in place of an error status.
    EXPECT_NE(Get(s_site->Url(SearchUrlPath("不存在的词"))).find("没有找到"), std::string::npos);
    // This address is expected to answer 404. Get checks that status, and the returned body is not
    // used.
    Get(s_site->Url("/book/9/2345_MjM0NQ==.html"), 404);
}

TEST_F(DemoSiteTest, Login) {
    // The password goes in the query as a ready digest, not as the plain password. The reply is a
    // short XML result whose exact text, CRLF included, is compared.
    const auto login = [&](const std::string& user, const std::string& digest) {
        return Get(s_site->Url("/login.php?un=" + UrlEncode(user) + "&pass=" + digest));
    };
    // A digest that is not the right one gives result 0.
    EXPECT_EQ(login("demo", "3e72cc6f5e6b2d5e0fa6b2a6d5c2b0b4"), "<result>0</result>\r\n");
    // md5("demo1234")
    EXPECT_EQ(login("demo", "6e9bece1914809fb8493146417e722f6"), "<result>1</result>\r\n");
    // The right digest under a name differing only in letter case is refused, so the site matches
    // names case-sensitively.
    EXPECT_EQ(login("Demo", "6e9bece1914809fb8493146417e722f6"), "<result>0</result>\r\n");
}

// The index links decode into the four fields, and their torrents are real torrents of the site.
TEST_F(DemoSiteTest, BookLinksLeadToTorrents) {
    const std::string index = Get(s_site->Url("/index.html"));
    int links = 0;
    for (auto pos = index.find("quvo://"); pos != std::string::npos; pos = index.find("quvo://", pos + 1)) {
        const std::string link = index.substr(pos, index.find('"', pos) - pos);
        LinkFields f;
        ASSERT_TRUE(ParseLink(link, f)) << link;
        EXPECT_FALSE(f.bookName.empty());
        // The torrent address must be built from the parsed book id on this same site, for example
        // /bt/torrent/1001.torrent for id 1001.
        EXPECT_EQ(f.torrentUrl, s_site->Url("/bt/torrent/" + f.bookId + ".torrent"));
        const std::string torrent = Get(f.torrentUrl);
        // rfind(x, 0) == 0 is a prefix test. The torrent must be a bencoded dictionary whose first
        // key is announce, and it must name this site's /announce.
        EXPECT_EQ(torrent.rfind("d8:announce", 0), 0u);
        EXPECT_NE(torrent.find(s_site->Url("/announce")), std::string::npos);
        EXPECT_NE(torrent.find("4:info"), std::string::npos);
        ++links;
    }
    // The index carries exactly three book links.
    EXPECT_EQ(links, 3);
    // An id with no torrent answers 404.
    Get(s_site->Url("/bt/torrent/999.torrent"), 404);
}

// The sample books are real PDFs with Chinese text; one has 320 pages.
TEST_F(DemoSiteTest, SampleBooksArePdfs) {
    // QGuiApplication keeps the argc and argv it is given, so they are static to outlive the
    // application. The offscreen platform must be set before the application is built, so no
    // display is needed.
    static int argc = 1;
    static char name[] = "demosite_test";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    struct Case {
        const char* file;
        int pages;
        int page;
        const char* text;
    } cases[] = {
        {"1001.pdf", 12, 2, "山居小记"}, {"1002.pdf", 36, 0, "灯塔的光"}, {"2345.pdf", 320, 49, "星图"}};
    for (const auto& c : cases) {
        QPdfDocument doc;
        // The PDFs are read straight from the data folder the site filled when it started, not
        // over HTTP.
        ASSERT_EQ(doc.load(QString::fromStdString(s_site->DataFolder() + "/site/books/" + c.file)),
                  QPdfDocument::Error::None);
        EXPECT_EQ(doc.pageCount(), c.pages);
        EXPECT_TRUE(doc.getAllText(c.page).text().contains(QString::fromUtf8(c.text))) << c.file;
    }
}

TEST_F(DemoSiteTest, InstallerIsSigned) {
    TempDir dir;
    // The installer and its signature are written to files because VerifyInstaller takes file
    // paths.
    WriteFile(dir / "Setup.exe", Get(s_site->Url("/bt/Setup.exe")));
    WriteFile(dir / "Setup.exe.sig", Get(s_site->Url("/bt/Setup.exe.sig")));
    // Signed for the version /bt/ver.txt announces.
    EXPECT_EQ(Get(s_site->Url("/bt/ver.txt")), "1.0.0.2");
    EXPECT_EQ(
        VerifyInstaller(dir / "Setup.exe", dir / "Setup.exe.sig", s_site->PublicKey(), "1.0.0.2", "1.0.0.1"),
        SignatureCheck::Valid);
    EXPECT_EQ(
        VerifyInstaller(dir / "Setup.exe", dir / "Setup.exe.sig", s_site->PublicKey(), "1.0.0.3", "1.0.0.1"),
        SignatureCheck::Bad);
    EXPECT_EQ(
        VerifyInstaller(dir / "Setup.exe", dir / "Setup.exe.sig", kDefaultUpdateKey, "1.0.0.2", "1.0.0.1"),
        SignatureCheck::Bad);
}

// The publishing page takes a .torrent file by multipart POST and refuses anything else.
TEST_F(DemoSiteTest, UploadTakesTorrents) {
    // Sends one multipart part, named "torrent" with filename "book.torrent" and the given bytes
    // as its content. The function returns the HTTP status, or 0 when the transfer itself fails,
    // and leaves the response body in page.
    const auto post = [&](const std::string& content, std::string& page) {
        CURL* e = curl_easy_init();
        curl_mime* mime = curl_mime_init(e);
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, "torrent");
        curl_mime_filename(part, "book.torrent");
        curl_mime_data(part, content.data(), content.size());
        // page is cleared so a second call does not append to the previous reply.
        page.clear();
        curl_easy_setopt(e, CURLOPT_URL, s_site->Url("/upload.php").c_str());
        curl_easy_setopt(e, CURLOPT_MIMEPOST, mime);
        curl_easy_setopt(
            e, CURLOPT_WRITEFUNCTION, +[](char* d, std::size_t n, std::size_t m, void* u) {
                static_cast<std::string*>(u)->append(d, n * m);
                return n * m;
            });
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &page);
        long code = 0;
        if (curl_easy_perform(e) == CURLE_OK) curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
        // The mime tree is freed only after the transfer, because the easy handle reads from it
        // during perform.
        curl_mime_free(mime);
        curl_easy_cleanup(e);
        return code;
    };
    std::string page;
    // One of the site's own torrents is accepted with 200 and the success page. Arbitrary bytes
    // get 400 with the refusal page.
    EXPECT_EQ(post(Get(s_site->Url("/bt/torrent/1001.torrent")), page), 200);
    EXPECT_NE(page.find("上传成功"), std::string::npos);
    EXPECT_EQ(post("not a torrent", page), 400);
    EXPECT_NE(page.find("不是一个有效的种子文件"), std::string::npos);
}

std::string Announce(const DemoSiteProcess& site, const std::string& hash, const std::string& peerId,
                     int port, const std::string& extra) {
    // Every byte is percent-encoded, even the safe ones, so binary hashes and ids pass through
    // unchanged. buf holds "%XX" plus the terminator; for example, byte 0x01 becomes "%01".
    auto enc = [](const std::string& raw) {
        std::string out;
        char buf[4];
        for (unsigned char c : raw) {
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
        return out;
    };
    return Get(site.Url("/announce?info_hash=" + enc(hash) + "&peer_id=" + enc(peerId) +
                        "&port=" + std::to_string(port) + extra));
}

// Compact peers: a second peer learns the first; "stopped" takes a peer out.
TEST_F(DemoSiteTest, TrackerCompactPeers) {
    // Info hashes and peer ids are 20 bytes each.
    const std::string hash(20, '\x01');
    const std::string a = "-QV0001-aaaaaaaaaaaa", b = "-QV0001-bbbbbbbbbbbb";
    // The first peer is a seeder (left=0) and is alone, so the bencoded reply, with its keys in
    // sorted order, counts one complete peer and returns an empty peers string.
    EXPECT_EQ(Announce(*s_site, hash, a, 6881, "&left=0&event=started"),
              "d8:completei1e10:incompletei0e8:intervali60e12:min intervali10e5:peers0:e");
    // The second peer is a leecher. With compact=1 it learns the first as 6 bytes: a 4-byte IPv4
    // address followed by a 2-byte big-endian port.
    const std::string second = Announce(*s_site, hash, b, 6882, "&left=100&event=started&compact=1");
    const std::string peer = std::string("\x7f\x00\x00\x01", 4) + "\x1a\xe1";  // 127.0.0.1:6881
    EXPECT_EQ(second,
              "d8:completei1e10:incompletei1e8:intervali60e12:min intervali10e5:peers6:" + peer + "e");
    // The "stopped" event removes peer a. b's next announce then counts 0 complete and gets no
    // peers.
    Announce(*s_site, hash, a, 6881, "&left=0&event=stopped");
    EXPECT_EQ(Announce(*s_site, hash, b, 6882, "&left=100"),
              "d8:completei0e10:incompletei1e8:intervali60e12:min intervali10e5:peers0:e");
    // A hash that is not 20 bytes long gets a bencoded failure reason, still with status 200,
    // since Get expects 200 here.
    EXPECT_NE(Get(s_site->Url("/announce?info_hash=short&peer_id=x&port=1")).find("failure reason"),
              std::string::npos);
}

// The seeder serves the books: our own kernel downloads one over loopback and gets the same bytes.
TEST_F(DemoSiteTest, SeederServesBooks) {
    // The seeder's readiness shows on /demo/status. The test polls for up to 30s for a " 1" line
    // there before starting its own download.
    ASSERT_TRUE(
        WaitFor([&] { return Get(s_site->Url("/demo/status")).find(" 1\n") != std::string::npos; }, 30s));
    TempDir dir;
    const std::string torrent = dir / "1002.torrent";
    WriteFile(torrent, Get(s_site->Url("/bt/torrent/1002.torrent")));
    // The kernel is bound to loopback with local discovery and UPnP off. It meets the seeder
    // through the torrent's tracker on this site, and the call must return 1.
    ASSERT_EQ(DLBT_Startup(0, L"127.0.0.1", DLBT_STARTUP_NO_LSD | DLBT_STARTUP_NO_UPNP,
                           L"{0F3C54D2-7A1B-4D3E-9E55-6C1D2B3A4F60}"),
              1);
    DLBT_SetPollInterval(100);
    // The save folder ends in a slash, and the book lands at dir/1002.pdf, where the comparison
    // below reads it.
    DLBT_HANDLE h = DLBT_Downloader_Initialize(Utf8ToWide(torrent).c_str(),
                                               Utf8ToWide(dir.path() + "/").c_str(), 0, 0, 0, 0, 0, 0);
    ASSERT_NE(h, nullptr);
    const bool done = WaitFor(
        [&] {
            const int s = DLBT_Downloader_GetState(h);
            // Finished and seeding both mean all the data is there.
            return s == DLBT_STATE_FINISHED || s == DLBT_STATE_SEEDING;
        },
        90s);
    // The handle is released and the kernel shut down before ASSERT_TRUE(done). A timeout then
    // still tears the kernel down instead of returning early with it running.
    DLBT_Downloader_Release(h, 0);
    DLBT_PreShutdown();
    DLBT_Shutdown();
    ASSERT_TRUE(done);
    EXPECT_EQ(ReadFile(dir / "1002.pdf"), ReadFile(s_site->DataFolder() + "/site/books/1002.pdf"));
}

// Each fault gets its own site process with --no-seed and --fault, and the constructor waits until
// it is ready. No fault carries over into the next case.
TEST(DemoSiteFaultTest, Faults) {
    struct Case {
        const char* fault;
        const char* path;
        long status;         // 0: the transfer itself fails
        const char* header;  // expected in the response headers
        const char* body;    // expected at the start of the body
    } cases[] = {
        {"404", "/bt/ver.txt", 404, "", ""},
        {"500", "/bt/Setup.exe", 500, "", ""},
        {"nolength", "/bt/ver.txt", 200, "Transfer-Encoding: chunked", "1.0.0.2"},
        {"short", "/bt/Setup.exe", 0, "", ""},
        {"huge", "/bt/torrent/1001.torrent", 0, "Content-Length: 10737418240", ""},
        {"garbage-torrent", "/bt/torrent/1001.torrent", 200, "", "this is not a torrent"},
    };
    // SCOPED_TRACE tags each failure with the fault under test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        DemoSiteProcess site({"--no-seed", "--fault", c.fault});
        ASSERT_TRUE(site.ready());
        std::string body, headers;
        EXPECT_EQ(SimpleGet(site.Url(c.path), &body, &headers), c.status);
        // An empty header or body expectation always matches, because find("") and rfind("", 0)
        // both return 0.
        EXPECT_NE(headers.find(c.header), std::string::npos) << headers;
        EXPECT_EQ(body.rfind(c.body, 0), 0u) << body.substr(0, 100);
        // Pages outside /bt/ stay healthy.
        EXPECT_EQ(SimpleGet(site.Url("/index.html")), 200);
    }
}

TEST(DemoSiteFaultTest, DelayAndCleanStop) {
    // Without --no-seed the seeder runs too. Stopping the site must therefore also end the kernel.
    DemoSiteProcess site({"--fault", "delay=400"});  // seeding too: the stop must end the kernel cleanly
    ASSERT_TRUE(site.ready());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SimpleGet(site.Url("/bt/ver.txt")), 200);
    // With delay=400, the answer from /bt/ takes at least 400ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
    site.process().Kill(SIGTERM);
    // After SIGTERM, the site must exit with status 0 within 10s.
    EXPECT_EQ(site.process().Wait(10s), 0);
}

TEST(DemoSiteFaultTest, BadOptionsAreRefused) {
    // Without --data the site refuses to start with exit status 2. An installer key that is not
    // hex, such as "zz", is refused with exit status 1.
    ChildProcess noData(BinDir() + "/quorvia-demo-site", {"--port", "1"});
    EXPECT_EQ(noData.Wait(10s), 2);
    TempDir dir;
    ChildProcess badKey(BinDir() + "/quorvia-demo-site", {"--port", std::to_string(FreeTcpPort()), "--data",
                                                          dir.path(), "--installer-key", "zz"});
    EXPECT_EQ(badKey.Wait(30s), 1);
}

}  // namespace
