// The login request, digest and success rule, and a real login against the demo site.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DemoSiteProcess.h"
#include "account/Login.h"
#include "net/HttpGetText.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

using namespace testsupport;

namespace {

TEST(LoginTest, Md5Hex) {
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5Hex("密码"), "a8105204604a0b11e916f3879aae3b0b");
}

TEST(LoginTest, SuccessRule) {
    struct Case {
        const char* body;
        bool ok;
    } cases[] = {
        {"<result>1</result>", true},
        {"  \r\n<result>1</result>\r\n\t ", true},
        {"<result>0</result>", false},
        {"<RESULT>1</RESULT>", false},
        {"<html><body>error</body></html>", false},
        {"<result>1</result>x", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsLoginSuccess(c.body), c.ok) << c.body;
}

// The user name is percent-encoded, so "&" or "#" cannot add or cut query fields.
TEST(LoginTest, BuildLoginUrl) {
    TheIni().SetString(kConfigSection, "siteRoot", "http://127.0.0.1:1");
    EXPECT_EQ(BuildLoginUrl("demo", ""),
              "http://127.0.0.1:1/login.php?un=demo&pass=d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(BuildLoginUrl("a&pass=x#", "abc"),
              "http://127.0.0.1:1/login.php?un=a%26pass%3Dx%23&pass=900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(BuildLoginUrl("读者", "abc").substr(0, 50),
              "http://127.0.0.1:1/login.php?un=%E8%AF%BB%E8%80%85");
}

TEST(LoginTest, LoginAgainstDemoSite) {
    DemoSiteProcess site({"--no-seed", "--account", "读者&1:秘密"});
    ASSERT_TRUE(site.ready());
    TheIni().SetString(kConfigSection, "siteRoot", site.Root());
    struct Case {
        const char* user;
        const char* password;
        bool ok;
    } cases[] = {{"读者&1", "秘密", true},
                 {"读者&1", "wrong", false},
                 {"读者", "秘密", false},
                 {"demo", "demo1234", false}};
    for (const auto& c : cases) {
        std::string answer;
        ASSERT_EQ(HttpGetText(BuildLoginUrl(c.user, c.password), answer), qv::Result::Ok);
        EXPECT_EQ(IsLoginSuccess(answer), c.ok) << c.user << " " << answer;
    }
}

TEST(LoginTest, LoggedInState) {
    EXPECT_EQ(LoggedInUserName(), "");
    SetLoggedIn("demo", "pw");
    EXPECT_EQ(LoggedInUserName(), "demo");
    EXPECT_EQ(LoggedInPassword(), "pw");
}

// Listeners hear every login with the new name until they are destroyed, also when one
// ends another from inside the call.
TEST(LoginTest, ListenersHearLogins) {
    std::vector<std::string> heard;
    auto second = std::make_unique<CLoginListener>([&](const std::string& n) { heard.push_back("2:" + n); });
    CLoginListener first([&](const std::string& n) {
        heard.push_back("1:" + n);
        second.reset();
    });
    // `second` registered first, so it is told first; then `first` ends it.
    SetLoggedIn("甲", "pw");
    SetLoggedIn("乙", "pw");
    EXPECT_EQ(heard, (std::vector<std::string>{"2:甲", "1:甲", "1:乙"}));
    {
        CLoginListener gone([&](const std::string& n) { heard.push_back("x:" + n); });
    }
    heard.clear();
    SetLoggedIn("丙", "pw");
    EXPECT_EQ(heard, (std::vector<std::string>{"1:丙"}));
    SetLoggedIn("", "");  // other tests start logged out
}

}  // namespace
