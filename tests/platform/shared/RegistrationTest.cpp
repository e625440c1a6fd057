// The "quvo" handler and the autostart entry, in the current user's own part of the
// system (a scratch XDG home here; the scratch Wine prefix's registry on Windows).
#include <gtest/gtest.h>

#include <cctype>
#include <memory>

#include "PlatformTestSupport.h"
#include "platform/Registration.h"

using namespace platformtest;

namespace {

#ifdef _WIN32
const std::string kExe = "C:\\Program Files\\Quorvia 100%\\Quorvia.exe";
const std::string kMovedExe = "D:\\Books\\Quorvia.exe";
#else
const std::string kExe = "/opt/Quorvia 100%/quorvia";
const std::string kMovedExe = "/home/reader/quorvia";
#endif

// A home of its own for every test, so that nothing of the user's is touched.
class Registration : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef _WIN32
        m_data = std::make_unique<ScopedEnv>("XDG_DATA_HOME", m_dir / "data");
        m_config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", m_dir / "config");
#endif
        const std::error_code ec = qv::platform::UnregisterUrlScheme();
        ASSERT_FALSE(ec) << ec.message();
    }
    void TearDown() override { (void)qv::platform::UnregisterUrlScheme(); }

    ScratchDir m_dir;
    std::unique_ptr<ScopedEnv> m_data, m_config;
};

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

TEST_F(Registration, CommandQuotesThePathAndDoublesPercent) {
#ifdef _WIN32
    EXPECT_EQ(qv::platform::BuildUrlSchemeCommand(kExe),
              "\"C:\\Program Files\\Quorvia 100%%\\Quorvia.exe\" \"%1\"");
#else
    EXPECT_EQ(qv::platform::BuildUrlSchemeCommand(kExe), "\"/opt/Quorvia 100%%/quorvia\" %u");
#endif
}

TEST_F(Registration, SchemeIsRewrittenOnlyWhenTheCommandDiffers) {
    EXPECT_EQ(qv::platform::ReadUrlSchemeCommand(), "");
    ASSERT_FALSE(qv::platform::RegisterUrlScheme(kExe));
    EXPECT_EQ(qv::platform::ReadUrlSchemeCommand(), qv::platform::BuildUrlSchemeCommand(kExe));

    // The same program in other letter case: the entry stays as it is.
    ASSERT_FALSE(qv::platform::RegisterUrlScheme(Upper(kExe)));
    EXPECT_EQ(qv::platform::ReadUrlSchemeCommand(), qv::platform::BuildUrlSchemeCommand(kExe));

    // The program moved: rewritten.
    ASSERT_FALSE(qv::platform::RegisterUrlScheme(kMovedExe));
    EXPECT_EQ(qv::platform::ReadUrlSchemeCommand(), qv::platform::BuildUrlSchemeCommand(kMovedExe));

    ASSERT_FALSE(qv::platform::UnregisterUrlScheme());
    EXPECT_EQ(qv::platform::ReadUrlSchemeCommand(), "");
}

TEST_F(Registration, AutostartOffKeepsTheEntry) {
    ASSERT_FALSE(qv::platform::WriteAutostartValue(kExe));
    EXPECT_EQ(qv::platform::ReadAutostartValue(), kExe);
    ASSERT_FALSE(qv::platform::WriteAutostartValue(""));
    EXPECT_EQ(qv::platform::ReadAutostartValue(), "");
    EXPECT_TRUE(qv::platform::AutostartEntryExists());
}
