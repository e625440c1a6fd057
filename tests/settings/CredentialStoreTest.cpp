// Remembered credentials: sealed per user, refused when moved or altered, never in the clear.
#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/linux/DesktopFiles.h"
#include "settings/CredentialStore.h"
#include "util/Base64.h"

using namespace testsupport;
using qv::platform::xdg::CredentialKeyPath;
using qv::platform::xdg::CredentialStorePath;

namespace {

// Each test user gets its own config folder (a different HOME in real life).
struct UserHome {
    TempDir dir;
    UserHome() { Use(); }
    void Use() const { ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); }
};

}  // namespace

TEST(CredentialStore, RoundTripEmptyAndNeverStored) {
    UserHome user;
    std::string out = "untouched";
    EXPECT_EQ(LoadProtectedString("un_tag", out), qv::Result::Fail);  // fresh system: nothing stored
    EXPECT_EQ(out, "untouched");
    ASSERT_EQ(StoreProtectedString("un_tag", "读者甲"), qv::Result::Ok);
    ASSERT_EQ(StoreProtectedString("ps_tag", "p@ss=word"), qv::Result::Ok);
    EXPECT_EQ(LoadProtectedString("un_tag", out), qv::Result::Ok);
    EXPECT_EQ(out, "读者甲");
    EXPECT_EQ(LoadProtectedString("ps_tag", out), qv::Result::Ok);
    EXPECT_EQ(out, "p@ss=word");
    // The empty text is stored: the read succeeds, unlike a value never stored.
    ASSERT_EQ(StoreProtectedString("ps_tag", ""), qv::Result::Ok);
    out = "x";
    EXPECT_EQ(LoadProtectedString("ps_tag", out), qv::Result::Ok);
    EXPECT_EQ(out, "");

    struct stat st {};
    ASSERT_EQ(::stat(CredentialStorePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(CredentialKeyPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Neither file holds the plain text.
    const std::string store = ReadFile(CredentialStorePath()) + ReadFile(CredentialKeyPath());
    EXPECT_EQ(store.find("读者甲"), std::string::npos);
    EXPECT_EQ(store.find(Base64Encode("读者甲")), std::string::npos);
}

TEST(CredentialStore, AnotherUsersOrAlteredValueDoesNotOpen) {
    UserHome alice, bob;
    alice.Use();
    ASSERT_EQ(StoreProtectedString("ps_tag", "secret"), qv::Result::Ok);
    const std::string aliceStore = ReadFile(CredentialStorePath());
    bob.Use();
    ASSERT_EQ(StoreProtectedString("un_tag", "bob"), qv::Result::Ok);  // bob has a key of his own
    WriteFile(CredentialStorePath(), aliceStore);
    ::chmod(CredentialStorePath().c_str(), 0600);
    std::string out = "unchanged";
    const qv::HResult hr = LoadProtectedString("ps_tag", out);
    EXPECT_TRUE(qv::Failed(hr));
    EXPECT_NE(hr, qv::Result::Fail);  // the value was read but did not open
    EXPECT_EQ(out, "unchanged");

    alice.Use();
    std::string text = ReadFile(CredentialStorePath());
    const auto pos = text.find('=') + 20;
    text[pos] = text[pos] == 'A' ? 'B' : 'A';
    WriteFile(CredentialStorePath(), text);
    EXPECT_TRUE(qv::Failed(LoadProtectedString("ps_tag", out)));
    EXPECT_EQ(out, "unchanged");
}

TEST(CredentialStore, OversizedValueCannotBeLoaded) {
    UserHome user;
    ASSERT_EQ(StoreProtectedString("un_tag", std::string(4200, 'a')), qv::Result::Ok);
    std::string out;
    EXPECT_EQ(LoadProtectedString("un_tag", out), qv::Result::Fail);
    ASSERT_EQ(StoreProtectedString("un_tag", std::string(4000, 'a')), qv::Result::Ok);
    EXPECT_EQ(LoadProtectedString("un_tag", out), qv::Result::Ok);
    EXPECT_EQ(out.size(), 4000u);
}
