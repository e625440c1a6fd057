// The settings store: defaults, atoi reading, lines it does not know, binary files,
// and values that reach the disk without an explicit write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

using namespace testsupport;

// Each case is written as conf.ini and read back; none of the three holds a section line the store
// accepts, so every read must return the default passed to GetInt or GetString.
TEST(IniFile, MissingEmptyAndBinaryFilesGiveDefaults) {
    TempDir dir;
    // The three contents are an empty file, ten bytes with NULs around "port=9" (built with an
    // explicit length so the bytes after the first NUL are kept), and a UTF-16 byte-order mark in
    // front of a section header.
    const std::string cases[] = {"", std::string("\0\x01\x02port=9\0", 10), "\xff\xfe[CONFIG]"};
    for (const auto& content : cases) {
        WriteFile(dir / "conf.ini", content);
        CIniFile ini;
        ini.SetFileName(dir / "conf.ini");
        ini.ReadIniFile();
        // The second case contains "port=9", yet 0 comes back: text between NUL bytes, with no
        // header the store recognises before it, is not taken as a key.
        EXPECT_EQ(ini.GetInt("CONFIG", "port", 0), 0);
        EXPECT_EQ(ini.GetInt("CONFIG", "soundPrompt", 1), 1);
        EXPECT_EQ(ini.GetString("CONFIG", "setupVer", "0.0.0.0"), "0.0.0.0");
    }
    CIniFile missing;
    missing.SetFileName(dir / "none.ini");
    // A missing file makes ReadIniFile return -1, and reads on that store still fall back to their
    // defaults.
    EXPECT_EQ(missing.ReadIniFile(), -1);
    EXPECT_EQ(missing.GetString("CONFIG", "maxDownSpeed", "0"), "0");
}

TEST(IniFile, ReadsLikeAtoiAndKeepsWhatItDoesNotKnow) {
    TempDir dir;
    // CRLF endings, a comment line, a line without '=', spaces around '=' and a second section all
    // sit in one file, so both the reads below and the write further down meet each kind of line.
    WriteFile(dir / "conf.ini",
              "; user comment\r\n[CONFIG]\r\nport = 6881\r\nautoLogin=2\r\nmaxDownSpeed=无限制\r\n"
              "minMem=12abc\r\nnot a key line\r\nmaxMem=x9\r\n\r\n[Other]\r\nkeep=me\r\n");
    {
        CIniFile ini;
        ini.SetFileName(dir / "conf.ini");
        ASSERT_EQ(ini.ReadIniFile(), 0);
        // The spaces around '=' in "port = 6881" do not keep the key from being found.
        EXPECT_EQ(ini.GetInt("CONFIG", "port", 0), 6881);
        EXPECT_EQ(ini.GetInt("config", "PORT", 0), 6881);  // names ignore letter case
        EXPECT_EQ(ini.GetInt("CONFIG", "autoLogin", 0), 2);
        EXPECT_EQ(ini.GetString("CONFIG", "maxDownSpeed", "0"), "无限制");
        // A key that is present but not numeric gives 0, not the default 7; the default is used
        // only when the key is absent.
        EXPECT_EQ(ini.GetInt("CONFIG", "maxDownSpeed", 7), 0);
        EXPECT_EQ(ini.GetInt("CONFIG", "minMem", 0), 12);
        // "x9" reads as 0 because atoi stops at the first non-digit, while "12abc" above reads as
        // 12.
        EXPECT_EQ(ini.GetInt("CONFIG", "maxMem", 5), 0);
        ini.SetInt("CONFIG", "port", 7000);
        ini.SetString("CONFIG", "savePath", "/books/");
        // The value holds CR and LF; read back, each of them becomes a space, so the value cannot
        // turn into a second key line on disk.
        ini.SetString("CONFIG", "odd", "line\r\nbreak=1");
        ASSERT_EQ(ini.WriteIniFile(), 0);
    }
    const std::string text = ReadFile(dir / "conf.ini");
    // The comment, the line without '=' and the whole [Other] section survive the write, next to
    // the changed and new keys, which are written with no spaces around '='.
    for (const char* kept :
         {"; user comment", "not a key line", "[Other]\r\nkeep=me", "port=7000", "savePath=/books/"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept;
    CIniFile again;
    again.SetFileName(dir / "conf.ini");
    again.ReadIniFile();
    // Two spaces, one for CR and one for LF, so "break=1" does not appear as a key of its own.
    EXPECT_EQ(again.GetString("CONFIG", "odd", ""), "line  break=1");  // one value stays one line
    EXPECT_FALSE(again.HasKey("CONFIG", "break"));
    EXPECT_EQ(again.GetString("Other", "keep", ""), "me");
}

// Files found by fuzzing: writing them back changed what they said.
TEST(IniFile, WritingBackKeepsWhatTheFileSays) {
    // A case names a section and key whose presence, and whose value when present, must read the
    // same from the fuzzed file and from the file the store writes back; in the first case b sits
    // under "[]", so it belongs to no section and CONFIG has no b.
    struct Case {
        const char* name;
        std::string content;
        const char* section;
        const char* key;
        const char* value;  // nullptr: absent
    } cases[] = {
        // Keys under an empty header belong to no section, before and after a save.
        {"empty header", "[CONFIG]\na=1\n[]\nb=2\n[ ]\nc=3\n", "CONFIG", "b", nullptr},
        {"empty header keeps its neighbours", "[CONFIG]\na=1\n[]\nb=2\n", "CONFIG", "a", "1"},
        // An editor that added its byte-order mark twice.
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF[CONFIG]\na=1\n", "CONFIG", "a", "1"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "conf.ini", c.content);
        // Pass 0 reads the original file and writes it back; pass 1 reads what that write
        // produced, so a failure seen only on pass 1 means the write changed what the file says.
        for (int pass = 0; pass < 2; ++pass) {
            CIniFile ini;
            ini.SetFileName(dir / "conf.ini");
            ASSERT_EQ(ini.ReadIniFile(), 0) << c.name;
            EXPECT_EQ(ini.HasKey(c.section, c.key), c.value != nullptr) << c.name << " pass " << pass;
            if (c.value) {
                EXPECT_EQ(ini.GetString(c.section, c.key, ""), c.value) << c.name << " pass " << pass;
            }
            // A key is set on every pass, so each write puts a changed CONFIG section back among
            // the lines under test.
            ini.SetString("CONFIG", "port", "6881");
            ASSERT_EQ(ini.WriteIniFile(), 0) << c.name;
        }
    }
}

TEST(IniFile, SetValuesReachTheDiskWithoutExplicitWrite) {
    TempDir dir;
    {
        CIniFile ini;
        ini.SetFileName(dir / "conf.ini");
        ini.ReadIniFile();
        // WriteIniFile is never called; the value set here is found on disk by the second store
        // once this one has gone out of scope.
        ini.SetInt("CONFIG", "directClose", 1);
    }
    CIniFile next;
    next.SetFileName(dir / "conf.ini");
    ASSERT_EQ(next.ReadIniFile(), 0);
    EXPECT_EQ(next.GetInt("CONFIG", "directClose", 0), 1);
}

// The site getters read the shared TheIni() store; with an empty file each returns its built-in
// default, and SiteUrl joins the root with a path.
TEST(Settings, SiteAddressesHaveDefaultsAndOverrides) {
    TempDir dir;
    TheIni().SetFileName(dir / "conf.ini");
    TheIni().ReadIniFile();
    EXPECT_EQ(GetSiteRoot(), kDefaultSiteRoot);
    EXPECT_EQ(SiteUrl("/bt/ver.txt"), std::string(kDefaultSiteRoot) + "/bt/ver.txt");
    EXPECT_EQ(GetTrackerUrl(), kDefaultTrackerUrl);
    TheIni().SetString(kConfigSection, "siteRoot", "http://127.0.0.1:8808/");
    TheIni().SetString(kConfigSection, "quickReadUrl", "http://127.0.0.1:8808/quickread/");
    EXPECT_EQ(SiteUrl("/index.html"), "http://127.0.0.1:8808/index.html");
    EXPECT_EQ(GetQuickReadUrl(), "http://127.0.0.1:8808/quickread/");
    // Clearing the file name detaches the shared store from this test's temporary folder, so later
    // users of TheIni() do not write there.
    TheIni().SetFileName("");
}

// conf.ini is the owner's alone, whatever the umask; a mode its owner gave it is kept.
TEST(IniFile, WrittenForTheOwnerAlone) {
    TempDir dir;
    const std::string path = dir / "conf.ini";
    // Returns the permission bits together with the setuid, setgid and sticky bits, or 0 when stat
    // fails, so a missing file shows up as a mismatch.
    const auto mode = [&] {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    CIniFile ini;
    ini.SetFileName(path);
    ini.SetString("CONFIG", "port", "6881");
    ASSERT_EQ(ini.WriteIniFile(), 0);
    // A newly created file gets 0600, whatever umask the process runs with.
    EXPECT_EQ(mode(), 0600u);
    ::chmod(path.c_str(), 0640);
    ini.SetString("CONFIG", "port", "6882");
    ASSERT_EQ(ini.WriteIniFile(), 0);
    // After the owner sets 0640, the rewrite keeps 0640 rather than going back to 0600.
    EXPECT_EQ(mode(), 0640u);
}
