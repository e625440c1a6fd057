// Remembered values sealed for this user: they come back as they went in, and what was
// never stored or cannot be read fails without touching the caller's text.
#include <gtest/gtest.h>

#include <memory>

#include "PlatformTestSupport.h"
#include "platform/ProtectedStore.h"

using namespace platformtest;

namespace {

class ProtectedStore : public ::testing::Test {
protected:
#ifndef _WIN32
    ScratchDir m_dir;
    ScopedEnv m_config{"XDG_CONFIG_HOME", m_dir / "config"};
#endif
    // Every run its own names: the Windows store is the (scratch) user's registry.
    std::string Name(const std::string& base) const {
        return base + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
};

}  // namespace

TEST_F(ProtectedStore, RoundTripEmptyAndNeverStored) {
    const std::string user = Name("un_"), pass = Name("ps_");
    ASSERT_FALSE(qv::platform::StoreProtectedValue(user, "读者 reader"));
    ASSERT_FALSE(qv::platform::StoreProtectedValue(pass, ""));
    std::string out = "untouched";
    ASSERT_FALSE(qv::platform::LoadProtectedValue(user, out));
    EXPECT_EQ(out, "读者 reader");
    ASSERT_FALSE(qv::platform::LoadProtectedValue(pass, out));
    EXPECT_EQ(out, "");  // stored empty: a value that reads as empty

    out = "untouched";
    EXPECT_EQ(qv::platform::LoadProtectedValue(Name("never_"), out), std::errc::no_such_file_or_directory);
    EXPECT_EQ(out, "untouched");

    // A second store replaces the value and keeps the others.
    ASSERT_FALSE(qv::platform::StoreProtectedValue(user, "second"));
    ASSERT_FALSE(qv::platform::LoadProtectedValue(user, out));
    EXPECT_EQ(out, "second");
    ASSERT_FALSE(qv::platform::LoadProtectedValue(pass, out));
    EXPECT_EQ(out, "");
}

TEST_F(ProtectedStore, TextStopsAtItsFirstNulAndBadNamesAreRefused) {
    const std::string name = Name("nul_");
    ASSERT_FALSE(qv::platform::StoreProtectedValue(name, std::string("before\0after", 12)));
    std::string out;
    ASSERT_FALSE(qv::platform::LoadProtectedValue(name, out));
    EXPECT_EQ(out, "before");
    for (const char* bad : {"", "a=b", "line\nbreak", "cr\r"})
        EXPECT_EQ(qv::platform::StoreProtectedValue(bad, "x"), std::errc::invalid_argument) << bad;
}

TEST_F(ProtectedStore, ValueLargerThanTheReadLimitCannotBeLoaded) {
    const std::string name = Name("big_");
    ASSERT_FALSE(qv::platform::StoreProtectedValue(name, std::string(8000, 'x')));
    std::string out = "untouched";
    EXPECT_EQ(qv::platform::LoadProtectedValue(name, out), std::errc::no_such_file_or_directory);
    EXPECT_EQ(out, "untouched");
    // A value that fits the limit still opens.
    ASSERT_FALSE(qv::platform::StoreProtectedValue(name, std::string(2000, 'y')));
    ASSERT_FALSE(qv::platform::LoadProtectedValue(name, out));
    EXPECT_EQ(out, std::string(2000, 'y'));
}
