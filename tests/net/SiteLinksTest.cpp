// Link decoding, field split and the local torrent path.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "net/SiteLinks.h"
#include "net/TorrentPathReservations.h"
#include "util/Base64.h"
#include "util/TextCodec.h"

using namespace testsupport;

namespace {

const std::string kUrl = "http://127.0.0.1:8808/bt/torrent/123.torrent";

std::string Link(const std::string& payloadText, const std::string& tail = "/") {
    return "quvo://dl/" + Base64Encode(payloadText) + tail;
}

TEST(SiteLinksTest, ParsesLinks) {
    struct Case {
        std::string link;
        bool ok;
        std::string name, author, id, url;
    } cases[] = {
        // A browser's trailing "/" is not part of the URL.
        {Link("长河笔记|:|沈知远|:|123|:|" + kUrl), true, "长河笔记", "沈知远", "123", kUrl},
        {Link("书|:|作者|:|7|:|" + kUrl, "///"), true, "书", "作者", "7", kUrl},
        // A payload ending in a "/" of its own ("?" is the text's last byte), with or without
        // the browser's.
        {Link("a|:|b|:|1|:|" + kUrl + "?"), true, "a", "b", "1", kUrl + "?"},
        {Link("a|:|b|:|1|:|" + kUrl + "?", ""), true, "a", "b", "1", kUrl + "?"},
        {Link("a|:|b|:|1|:|" + kUrl + "?", "//"), true, "a", "b", "1", kUrl + "?"},
        {"quvo://dl/+ " + Base64Encode("a|:|b|:|1|:|" + kUrl + "?") + "/", true, "a", "b", "1", kUrl + "?"},
        // Found by fuzzing: dropping the payload's last group with the browser's "/" left a
        // valid text and a cut URL where the whole payload is not UTF-8.
        {Link(std::string("5|:|5p|:|p5|:|8\xff\xd3\xff", 18)), false, "", "", "", ""},
        {Link("/书|:|0|:|0|:|3:|:\xff\xff"), false, "", "", "", ""},
        // Four more "/" make a whole group again: they are taken as the browser's.
        {Link("书|:|作者|:|7|:|" + kUrl, "/////"), true, "书", "作者", "7", kUrl},
        // F4 keeps any further separators.
        {Link("a|:|b|:|1|:|http://x/y|:|z.torrent"), true, "a", "b", "1", "http://x/y|:|z.torrent"},
        // "+ " before the payload is skipped.
        {"quvo://dl/+ " + Base64Encode("a|:|b|:|1|:|" + kUrl), true, "a", "b", "1", kUrl},
        {Link("a|:|b|:|1"), false, "", "", "", ""},                              // three fields
        {Link("|:|b|:|1|:|" + kUrl), false, "", "", "", ""},                     // empty name
        {Link("a|:||:|1|:|" + kUrl), false, "", "", "", ""},                     // empty author
        {Link("a|:|b|:||:|" + kUrl), false, "", "", "", ""},                     // empty book number
        {Link("a|:|b|:|1|:|"), false, "", "", "", ""},                           // empty URL
        {"quvo://dl/!!!!", false, "", "", "", ""},                               // bad base64
        {"quvo://dl/", false, "", "", "", ""},                                   // empty payload
        {Link(std::string("a|:|b|:|1|:|\xff\xfe", 14)), false, "", "", "", ""},  // not UTF-8
    };
    ASSERT_EQ(Base64Encode("a|:|b|:|1|:|" + kUrl + "?").back(), '/');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        LinkFields f;
        EXPECT_EQ(ParseLink(c.link, f), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(f.bookName, c.name);
        EXPECT_EQ(f.author, c.author);
        EXPECT_EQ(f.bookId, c.id);
        EXPECT_EQ(f.torrentUrl, c.url);
    }
}

TEST(SiteLinksTest, DecodePayloadStopsAtNul) {
    EXPECT_EQ(DecodeLinkPayload(Base64Encode(std::string("abc\0def", 7))), "abc");
    EXPECT_EQ(DecodeLinkPayload(""), "");
    EXPECT_EQ(DecodeLinkPayload("@@@@"), "");
}

TEST(SiteLinksTest, SafeFileNames) {
    struct Case {
        std::string url, name;
    } cases[] = {
        {"http://h/bt/abc.torrent", "abc.torrent"},
        {"http://h/bt/..%2F..%2Fx.torrent", "%2F%2Fx.torrent"},
        {"http://h/bt/..\\..\\evil.torrent", "evil.torrent"},
        {"http://h/bt/a\x01\tb.torrent", "ab.torrent"},
        {"http://h/bt/..", "download.torrent"},
        {"http://h/bt/", "download.torrent"},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeTorrentFileName(c.url), c.name) << c.url;
}

// The "(n)" rule: abc.torrent, abc(1).torrent, abc(2).torrent; no extension appends at the end.
TEST(SiteLinksTest, LocalTorrentPathIsUnique) {
    TempDir dir;
    const std::string folder = dir.path() + "/";
    EXPECT_EQ(MakeLocalTorrentPath(folder, "http://h/abc.torrent"), folder + "torrent/abc.torrent");
    std::filesystem::create_directories(folder + "torrent");
    WriteFile(folder + "torrent/abc.torrent", "x");
    WriteFile(folder + "torrent/abc(1).torrent", "x");
    EXPECT_EQ(MakeLocalTorrentPath(dir.path(), "http://h/abc.torrent"), folder + "torrent/abc(2).torrent");
    WriteFile(folder + "torrent/book", "x");
    EXPECT_EQ(MakeLocalTorrentPath(folder, "http://h/book"), folder + "torrent/book(1)");
    // Whatever the URL says, the path stays inside the torrent folder.
    const std::string evil = MakeLocalTorrentPath(folder, "http://h/x/..\\..\\..\\etc\\passwd");
    EXPECT_EQ(evil.rfind(folder + "torrent/", 0), 0u) << evil;
    EXPECT_EQ(evil.find(".."), std::string::npos) << evil;
}

// A name that a fetch under way or a record holds is passed over like an existing file; a
// reservation gives its name back when it goes.
TEST(SiteLinksTest, ReservedTorrentPathsArePassedOver) {
    TempDir dir;
    const std::string folder = dir.path() + "/torrent/";
    const std::string url = "http://h/bt/abc.torrent";
    std::filesystem::create_directories(folder);
    WriteFile(folder + "abc.torrent", "x");
    EXPECT_EQ(MakeLocalTorrentPath(dir.path(), url,
                                   [&](const std::string& p) { return p == folder + "abc(1).torrent"; }),
              folder + "abc(2).torrent");

    CTorrentPathReservations paths;
    const auto byRecord = [&](const std::string& p) { return p == folder + "abc(2).torrent"; };
    {
        auto first = paths.Reserve(dir.path(), url, byRecord);
        auto second = paths.Reserve(dir.path() + "/", url, byRecord);
        EXPECT_EQ(first.Path(), folder + "abc(1).torrent");
        EXPECT_EQ(second.Path(), folder + "abc(3).torrent");
        EXPECT_TRUE(paths.IsReserved(folder + "./abc(3).torrent"));
        auto moved = std::move(second);
        EXPECT_TRUE(paths.IsReserved(moved.Path()));
        first = paths.Reserve(dir.path(), url);  // the old one goes as the new one comes
        EXPECT_EQ(first.Path(), folder + "abc(2).torrent");
        EXPECT_FALSE(paths.IsReserved(folder + "abc(1).torrent"));
    }
    EXPECT_FALSE(paths.IsReserved(folder + "abc(2).torrent"));
    EXPECT_FALSE(paths.IsReserved(folder + "abc(3).torrent"));
    EXPECT_EQ(paths.Reserve(dir.path(), url).Path(), folder + "abc(1).torrent");
}

// Torrent addresses a link may give: the web's schemes only, and this machine or the local
// network only for a site that lies there itself. Hosts are judged as libcurl reads them.
TEST(SiteLinksTest, TorrentAddressesOutsideTheWebOrIntoTheLocalNetwork) {
    const std::string publicSite = "http://www.quorvia.cn", localSite = "http://127.0.0.1:8808";
    struct Case {
        const char* url;
        bool publicSiteAccepts, localSiteAccepts;
    } cases[] = {
        {"http://www.quorvia.cn/bt/torrent/1.torrent", true, true},
        {"HTTPS://cdn.example.com/1.torrent", true, true},
        {"http://93.184.216.34/1.torrent", true, true},
        {"http://172.32.0.1/1.torrent", true, true},     // just outside 172.16/12
        {"http://[2001:db8::1]/1.torrent", true, true},  // a global IPv6 address
        {"http://localhost.example.com/1.torrent", true, true},
        {"ftp://www.quorvia.cn/1.torrent", false, false},
        {"file:///etc/passwd", false, false},
        {"quvo://dl/abc", false, false},
        {"/bt/torrent/1.torrent", false, false},  // no scheme, no host
        {"http://a b/1.torrent", false, false},   // no address at all
        {"http://127.0.0.1:8808/bt/torrent/1.torrent", false, true},
        {"http://127.1/1.torrent", false, true},  // the forms a resolver reads
        {"http://2130706433/1.torrent", false, true},
        {"http://0x7f.0.0.1/1.torrent", false, true},
        {"http://0177.0.0.1/1.torrent", false, true},
        {"http://127.0.0.1./1.torrent", false, true},
        {"http://0.0.0.0/1.torrent", false, true},
        {"http://0/1.torrent", false, true},
        {"http://10.1.2.3/1.torrent", false, true},
        {"http://172.16.0.1/1.torrent", false, true},
        {"http://172.31.255.255/1.torrent", false, true},
        {"http://192.168.1.1/1.torrent", false, true},
        {"http://169.254.169.254/latest/meta-data", false, true},
        {"http://user:pw@192.168.1.1:8080/1.torrent", false, true},
        {"https://www.quorvia.cn\\@127.0.0.1/1.torrent", false, true},  // libcurl goes to 127.0.0.1
        {"http://localhost/1.torrent", false, true},
        {"http://LocalHost./1.torrent", false, true},
        {"http://a.b.localhost/1.torrent", false, true},
        {"http://[::1]/1.torrent", false, true},
        {"http://[0:0:0:0:0:0:0:1]/1.torrent", false, true},
        {"http://[::]/1.torrent", false, true},
        {"http://[fc00::1]/1.torrent", false, true},
        {"http://[fd12:3456::1]/1.torrent", false, true},
        {"http://[fe80::1%25eth0]/1.torrent", false, true},
        {"http://[febf::1]/1.torrent", false, true},
        {"http://[::ffff:127.0.0.1]/1.torrent", false, true},
        {"http://[::ffff:c0a8:101]/1.torrent", false, true},  // 192.168.1.1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsAcceptedTorrentUrl(c.url, publicSite), c.publicSiteAccepts) << c.url;
        EXPECT_EQ(IsAcceptedTorrentUrl(c.url, localSite), c.localSiteAccepts) << c.url;
    }
    // A site root that says nothing usable gives no leave for local addresses.
    EXPECT_FALSE(IsAcceptedTorrentUrl("http://127.0.0.1/1.torrent", ""));
}

// A name longer than a file name may be (120 Chinese characters: 368 bytes with ".torrent")
// loses the end of its stem on a character boundary and keeps ".torrent", with the "(n)"
// rule too.
TEST(SiteLinksTest, LongNamesFitAFileName) {
    std::string chinese;
    for (int i = 0; i < 120; ++i) chinese += "书";
    const std::string url = "http://h/bt/" + chinese + ".torrent";
    const std::string name = SafeTorrentFileName(url);
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name, TruncateUtf8(chinese, 247) + ".torrent");
    EXPECT_TRUE(IsValidUtf8(name));
    EXPECT_EQ(SafeTorrentFileName("http://h/" + std::string(250, 'a') + ".torrent"),
              std::string(247, 'a') + ".torrent");

    TempDir dir;
    const std::string folder = dir.path() + "/torrent/";
    std::filesystem::create_directories(folder);
    WriteFile(MakeLocalTorrentPath(dir.path(), url), "x");
    const std::string second = MakeLocalTorrentPath(dir.path(), url);
    EXPECT_EQ(second, folder + TruncateUtf8(chinese, 244) + "(1).torrent");
    EXPECT_LE(second.size() - folder.size(), 255u);
}

TEST(SiteLinksTest, SitePaths) {
    EXPECT_EQ(BookPagePath("2345"), "/book/2/2345_MjM0NQ==.html");
    EXPECT_EQ(BookPagePath("123"), "/book/0/123_MTIz.html");
    // The numbers are the value, the base64 part the text as it is.
    EXPECT_EQ(BookPagePath("0123"), "/book/0/123_MDEyMw==.html");
    EXPECT_EQ(BookPagePath(""), "/book/0/0_.html");
    EXPECT_EQ(CommentPath("7"), "/comment.php?bID=7");
    EXPECT_EQ(SearchUrlPath("灯塔"), "/search.php?keyword=%E7%81%AF%E5%A1%94");
}

TEST(SiteLinksTest, CliDecodesLinks) {
    TempDir dir;
    const std::string out = dir / "out.txt";
    {
        ChildProcess cli(
            BinDir() + "/quorvia-cli",
            {"decode-link", Link("长河笔记|:|沈知远|:|123|:|" + kUrl), "--save-folder", dir.path()}, {}, out);
        EXPECT_EQ(cli.Wait(std::chrono::seconds(20)), 0);
    }
    const std::string text = ReadFile(out);
    EXPECT_NE(text.find("bookName: 长河笔记\n"), std::string::npos) << text;
    EXPECT_NE(text.find("bookID: 123\n"), std::string::npos) << text;
    EXPECT_NE(text.find("localPath: " + dir.path() + "/torrent/123.torrent\n"), std::string::npos) << text;
    ChildProcess bad(BinDir() + "/quorvia-cli", {"decode-link", Link("a|:|b|:|1")});
    EXPECT_EQ(bad.Wait(std::chrono::seconds(20)), 1);
}

}  // namespace
