// Shared helpers: formatting, base64 with the link decoder's stop rules, text codecs,
// URL encoding, folders and atomic writes, the browser hand-off.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "util/AppPath.h"
#include "util/AsciiCase.h"
#include "util/Base64.h"
#include "util/Browser.h"
#include "util/FileSystem.h"
#include "util/Format.h"
#include "util/Number.h"
#include "util/RateLimiter.h"
#include "util/TextCodec.h"
#include "util/UrlEncode.h"
#include "util/UtcTime.h"
#include "util/WorkQueue.h"

using namespace testsupport;

// Leap days, year ends, the century rule and moments before 1970.
TEST(UtcTime, CalendarFields) {
    struct Case {
        std::time_t t;
        int year, mon, mday, hour, min, sec, wday, yday;
    };
    const Case cases[] = {
        {0, 1970, 1, 1, 0, 0, 0, 4, 0},
        {951782400, 2000, 2, 29, 0, 0, 0, 2, 59},
        {951868799, 2000, 2, 29, 23, 59, 59, 2, 59},
        {1798761599, 2026, 12, 31, 23, 59, 59, 4, 364},
        {-1, 1969, 12, 31, 23, 59, 59, 3, 364},
        {4107542400, 2100, 3, 1, 0, 0, 0, 1, 59},
    };
    for (const Case& c : cases) {
        const std::tm tm = UtcTime(c.t);
        EXPECT_EQ(tm.tm_year + 1900, c.year) << c.t;
        EXPECT_EQ(tm.tm_mon + 1, c.mon) << c.t;
        EXPECT_EQ(tm.tm_mday, c.mday) << c.t;
        EXPECT_EQ(tm.tm_hour, c.hour) << c.t;
        EXPECT_EQ(tm.tm_min, c.min) << c.t;
        EXPECT_EQ(tm.tm_sec, c.sec) << c.t;
        EXPECT_EQ(tm.tm_wday, c.wday) << c.t;
        EXPECT_EQ(tm.tm_yday, c.yday) << c.t;
    }
}

TEST(Format, SizeAndHms) {
    const std::pair<std::uint64_t, const char*> sizes[] = {
        {0, "0 B"},          {999, "999 B"},           {5000, "5000 B"},
        {9999, "9999 B"},    {10000, "9.77 KB"},       {1048576, "1024 KB"},
        {10485760, "10 MB"}, {~std::uint64_t{0}, "?"}, {std::uint64_t{1} << 62, "4096 ?"},
    };
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(FormatSize(bytes), text) << bytes;
    EXPECT_EQ(FormatHms(0), "00:00:00");
    EXPECT_EQ(FormatHms(3725), "01:02:05");
    EXPECT_EQ(FormatHms(360000), "100:00:00");
}

TEST(AsciiCase, OnlyAsciiLettersFold) {
    EXPECT_TRUE(EqualsIgnoringAsciiCase("CONFIG", "config"));
    EXPECT_TRUE(EqualsIgnoringAsciiCase("", ""));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("config", "configs"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("[", "{"));  // '[' + 32 is '{': no letters
    EXPECT_FALSE(EqualsIgnoringAsciiCase("É", "é"));  // other bytes compare as they are
    EXPECT_TRUE(EqualsIgnoringAsciiCase("悦卷", "悦卷"));
    EXPECT_TRUE(StartsWithIgnoringAsciiCase("Content-Length: 5", "content-length:"));
    EXPECT_FALSE(StartsWithIgnoringAsciiCase("Content", "content-length:"));
}

TEST(Number, LeadingNumberOfATypedText) {
    const std::pair<const char*, int> cases[] = {
        {"", 0},   {"abc", 0},    {"100", 100}, {"  250 ", 250},          {"8080x", 8080},
        {"-5", 0}, {"无限制", 0}, {"\t7", 7},   {"99999999999", INT_MAX}, {"2147483647", INT_MAX},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseLeadingNumber(text), value) << text;
}

TEST(Base64, EncodeRoundTripAndLimit) {
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("f"), "Zg==");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64Encode("foo"), "Zm9v");
    EXPECT_EQ(Base64Encode("中文"), "5Lit5paH");
    // 49152 bytes encode to exactly 65536 characters: one past the limit.
    EXPECT_EQ(Base64Encode(std::string(49149, 'x')).size(), 65532u);
    EXPECT_EQ(Base64Encode(std::string(49152, 'x')), "");
    std::string out;
    ASSERT_TRUE(Base64Decode(Base64Encode("any\x01\xff bytes"), 100, out));
    EXPECT_EQ(out, "any\x01\xff bytes");
}

TEST(Base64, DecoderStopRules) {
    struct Case {
        const char* in;
        bool ok;
        const char* out;
    };
    const Case cases[] = {
        {"Zm9v", true, "foo"},       {"+ Zm9v", true, "foo"},  // a leading "+ " is skipped
        {"Zm8=Zm9v", true, "fo"},                              // stops after a group ending in "="
        {"Zm9vYm", true, "foo"},                               // fewer than four left: ignored
        {"Zm9v\rZm9v", true, "foo"},                           // stops at CR
        {"\rZm9v", true, ""},        {"Zm", true, ""},         // under four characters: nothing
        {"Z=9v", false, ""},                                   // "=" not allowed in the first two
        {"Zm9*", false, ""},                                   // not in the alphabet
        {"Zm=v", true, "f"},  // third "=": one byte, and the group does not end it
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(Base64Decode(c.in, 100, out), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(out, c.out) << c.in;
        }
    }
    std::string out;
    EXPECT_FALSE(Base64Decode("Zm9vYmFy", 5, out));  // six bytes against a limit of five
    EXPECT_TRUE(Base64Decode("Zm9vYmFy", 6, out));
}

TEST(TextCodec, Utf8CheckingAndCutting) {
    EXPECT_EQ(Utf8ToAnsi("悦卷"), "悦卷");
    EXPECT_EQ(Utf8ToAnsi("bad\xff"), "");
    EXPECT_EQ(AnsiToUtf8("\xc0\x80"), "");  // overlong NUL
    EXPECT_EQ(Utf8ToAnsi(""), "");
    EXPECT_EQ(WideToUtf8(Utf8ToWide("书𠀀a")), "书𠀀a");
    EXPECT_TRUE(Utf8ToWide("\xed\xa0\x80").empty());  // a lone surrogate is not text
    // "书" is three bytes: a cut never splits it.
    EXPECT_EQ(TruncateUtf8("ab书", 4), "ab");
    EXPECT_EQ(TruncateUtf8("ab书", 5), "ab书");
    EXPECT_EQ(TruncateUtf8("ab书c", 5), "ab书");
}

TEST(UrlEncode, OnlyLettersAndDigitsStay) {
    EXPECT_EQ(UrlEncode("aZ09"), "aZ09");
    EXPECT_EQ(UrlEncode("a b&=/"), "a%20b%26%3D%2F");
    EXPECT_EQ(UrlEncode("书"), "%E4%B9%A6");
    EXPECT_EQ(UrlEncode("-_.~"), "%2D%5F%2E%7E");
}

TEST(FileSystem, FoldersAndAtomicWrites) {
    TempDir dir;
    const std::string deep = dir / "a/b/c";
    EXPECT_EQ(CreateDirectoryChain(deep), qv::Result::Ok);
    EXPECT_EQ(CreateDirectoryChain(deep), qv::Result::Ok);  // an existing folder counts as created
    EXPECT_TRUE(IsUsableFolder(deep));
    EXPECT_EQ(CreateDirectoryChain("\\server\\share"), qv::Result::InvalidArg);
    EXPECT_FALSE(IsUsableFolder(""));
    EXPECT_FALSE(IsUsableFolder(dir / "missing"));

    const std::string file = dir / "f.txt";
    ASSERT_EQ(WriteFileAtomic(file, "old"), qv::Result::Ok);
    ASSERT_EQ(WriteFileAtomic(file, "new"), qv::Result::Ok);
    EXPECT_EQ(ReadFile(file), "new");
    ASSERT_EQ(WriteFileAtomic(dir / "secret", "x", 0600), qv::Result::Ok);
    struct stat st {};
    ::stat((dir / "secret").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A write that cannot finish leaves the old file as it was and no temporary behind.
    if (::geteuid() != 0) {
        ::chmod(dir.path().c_str(), 0500);
        EXPECT_TRUE(qv::Failed(WriteFileAtomic(file, "newer")));
        ::chmod(dir.path().c_str(), 0700);
        EXPECT_EQ(ReadFile(file), "new");
    }
    EXPECT_TRUE(qv::Failed(WriteFileAtomic(dir / "no/such/folder/f", "x")));

    EXPECT_EQ(WithTrailingSeparator("/a/b\\"), "/a/b/");
    EXPECT_EQ(BaseName("x/y\\z.torrent"), "z.torrent");
    EXPECT_EQ(DirName("x/y/z"), "x/y/");
}

TEST(AppPath, ProgramFolderFollowsQuorviaHome) {
    TempDir dir;
    ::setenv("QUORVIA_HOME", (dir / "home").c_str(), 1);
    EXPECT_EQ(CIOUti::GetAppPath(), dir / "home/");
    EXPECT_TRUE(IsUsableFolder(dir / "home"));
    ::unsetenv("QUORVIA_HOME");
    // Without it: the tests' folder has no skin beside it, so it is no portable copy.
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    EXPECT_EQ(CIOUti::GetAppPath(), dir / "data/Quorvia/");
    EXPECT_TRUE(IsUsableFolder(dir / "data/Quorvia"));
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// Which folder holds conf.ini for each layout: a system folder is never written, even when
// this user could (root); a prefix counts only as a whole path component; an installed
// layout unpacked elsewhere (no skin beside the executable) is no portable copy.
TEST(AppPath, ProgramFolderRule) {
    struct Case {
        const char* home;
        const char* exeDir;
        bool writable;
        bool assetsBeside;
        const char* expected;
    } cases[] = {
        {"/tmp/h", "/usr/bin", true, false, "/tmp/h/"},
        {"", "/home/u/quorvia", true, true, "/home/u/quorvia/"},
        {"", "/home/u/quorvia/", false, true, "/x/Quorvia/"},
        {"", "/home/u/root/usr/bin", true, false, "/x/Quorvia/"},
        {"", "/usr/bin", true, true, "/x/Quorvia/"},
        {"", "/usr/local/bin", true, true, "/x/Quorvia/"},
        {"", "/opt/quorvia", true, true, "/x/Quorvia/"},
        {"", "/usr", true, true, "/x/Quorvia/"},
        {"", "/usr/../home/u", true, true, "/usr/../home/u/"},
        {"", "/usrx/bin", true, true, "/usrx/bin/"},
        {"", "/home/opt", true, true, "/home/opt/"},
        {"", "", true, true, "/x/Quorvia/"},
    };
    for (const auto& c : cases) {
        ProgramFolderInputs in{c.home, c.exeDir, c.writable, c.assetsBeside, "/x"};
        EXPECT_EQ(ChooseProgramFolder(in), c.expected) << c.home << " " << c.exeDir << " " << c.writable;
    }
}

// Assets beside the executable win (portable or build tree); an installed layout finds
// them in ../share/quorvia/.
TEST(AppPath, AssetsBesideExecutableThenShare) {
    TempDir dir;
    std::filesystem::create_directories(dir / "usr/bin");
    std::filesystem::create_directories(dir / "usr/share/quorvia/Skins");
    EXPECT_EQ(FindAssetFolder(dir / "usr/bin"), dir / "usr/share/quorvia/");
    std::filesystem::create_directories(dir / "usr/bin/Skins");
    EXPECT_EQ(FindAssetFolder(dir / "usr/bin/"), dir / "usr/bin/");
    // Neither: the executable's folder, where a missing image falls back to plain painting.
    std::filesystem::create_directories(dir / "lone");
    EXPECT_EQ(FindAssetFolder(dir / "lone"), dir / "lone/");
}

// An unset or relative XDG folder falls back to the one under $HOME.
TEST(AppPath, XdgFoldersMustBeAbsolute) {
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    const char* home = std::getenv("HOME");
    const std::string fallback = std::string(home && *home ? home : "/tmp") + "/.local/share";
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(XdgDataHome(), fallback);
    ::setenv("XDG_DATA_HOME", "/abs/data", 1);
    EXPECT_EQ(XdgDataHome(), "/abs/data");
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST(Browser, OnlyWebAddressesLeaveTheProgram) {
    TempDir dir;
    const std::string log = dir / "opened.txt";
    // A stand-in xdg-open first on PATH records what it is asked to open.
    WriteFile(dir / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n");
    ::chmod((dir / "xdg-open").c_str(), 0755);
    const std::string oldPath = std::getenv("PATH");
    ::setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);
    EXPECT_TRUE(OpenInBrowser("https://example.org/a?b=1"));
    EXPECT_FALSE(OpenInBrowser("file:///etc/passwd"));
    EXPECT_FALSE(OpenInBrowser("javascript:alert(1)"));
    EXPECT_FALSE(OpenInBrowser("http://x/\n--help"));
    EXPECT_TRUE(
        WaitFor([&] { return ReadFile(log) == "https://example.org/a?b=1\n"; }, std::chrono::seconds(5)));
    ::setenv("PATH", oldPath.c_str(), 1);
}

// The result-code face of durable writes: the whole new file or the old one, no temporary
// file left, the system's reason on failure; a name of full length still gets its
// temporary file beside it.
TEST(WriteFileAtomic, ReplacesWholeOrReportsWhy) {
    TempDir dir;
    const std::string file = dir / "Setup.exe";
    WriteFile(file, "old");
    ASSERT_EQ(WriteFileAtomic(file, "new"), qv::Result::Ok);
    EXPECT_EQ(ReadFile(file), "new");
    std::string longName;
    while (longName.size() + 3 <= kFileNameMax) longName += "书";  // 3 bytes each
    ASSERT_EQ(WriteFileAtomic(dir / longName, "long"), qv::Result::Ok);
    EXPECT_EQ(ReadFile(dir / longName), "long");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);

    const qv::HResult hr = WriteFileAtomic(dir / "no/such/folder/f", "x");
    EXPECT_TRUE(qv::Failed(hr));
    EXPECT_EQ(qv::SystemErrorFromHResult(hr), ENOENT);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// Jobs run in order off the caller's thread; their `done` runs only where RunFinished is
// called; Drain waits for all; a queue destroyed drops what has not started.
TEST(WorkQueue, JobsInOrderDoneOnTheOwnersThread) {
    std::atomic<int> wakes{0};
    std::vector<int> order;
    std::vector<std::thread::id> doneOn;
    const auto owner = std::this_thread::get_id();
    std::atomic<bool> release{false};
    std::thread releaser;
    {
        CWorkQueue queue([&] { ++wakes; });
        std::thread::id workedOn;
        queue.Post([&] {
            workedOn = std::this_thread::get_id();
            while (!release) std::this_thread::yield();
        });
        for (int i = 1; i <= 3; ++i)
            queue.Post([&order, i] { order.push_back(i); },
                       [&doneOn] { doneOn.push_back(std::this_thread::get_id()); });
        EXPECT_EQ(queue.Pending(), 4);
        release = true;
        queue.Drain();
        EXPECT_NE(workedOn, owner);
        EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(doneOn, std::vector<std::thread::id>(3, owner));
        EXPECT_EQ(queue.Pending(), 0);
        EXPECT_TRUE(WaitFor([&] { return wakes.load() == 4; }, std::chrono::seconds(2)));

        release = false;
        queue.Post([&] {
            while (!release) std::this_thread::yield();
        });
        queue.Post([&order] { order.push_back(99); });
        // Released only once the queue is being destroyed.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            release = true;
        });
    }
    releaser.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3})) << "a job not started when the queue went never runs";
}

// Several workers run jobs side by side; a queue that must finish what it was given runs
// every job still waiting when it is destroyed (closing downloads relies on that).
TEST(WorkQueue, SeveralWorkersAndFinishingAtTheEnd) {
    std::atomic<int> ran{0};
    std::atomic<int> inside{0};
    std::atomic<bool> together{false};
    {
        CWorkQueue queue({}, 2, CWorkQueue::AtEnd::FinishQueued);
        for (int i = 0; i < 2; ++i)
            queue.Post([&] {
                ++inside;
                // Both jobs are inside at once only if two workers took them.
                together = WaitFor([&] { return inside.load() == 2; }, std::chrono::seconds(10));
                ++ran;
            });
        for (int i = 0; i < 20; ++i) queue.Post([&] { ++ran; });
    }
    EXPECT_TRUE(together);
    EXPECT_EQ(ran.load(), 22);
}

// Three in any second: a burst is cut at three, and each passed event frees its place a
// second after it passed, not a second after the last refusal.
TEST(RateLimiter, AtMostCountInAnyWindow) {
    using namespace std::chrono_literals;
    CRateLimiter limit(3, 1s);
    const CRateLimiter::Clock::time_point t0{};
    struct Step {
        std::chrono::milliseconds at;
        bool passes;
    } steps[] = {
        {0ms, true},     {10ms, true},   {20ms, true},   {30ms, false},   {999ms, false},
        {1000ms, true},  // the first one's second is over
        {1005ms, false}, {1010ms, true}, {1020ms, true}, {1500ms, false}, {2000ms, true},
        {5000ms, true},  {5001ms, true}, {5002ms, true}, {5003ms, false},
    };
    for (const Step& s : steps) EXPECT_EQ(limit.Allow(t0 + s.at), s.passes) << s.at.count() << " ms";
}
