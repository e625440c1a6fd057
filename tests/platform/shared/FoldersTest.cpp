// Program and user folders, by the rules of the system the tests run on.
#include <gtest/gtest.h>

#include <filesystem>

#include "PlatformTestSupport.h"
#include "platform/Folders.h"

using namespace platformtest;
namespace fs = std::filesystem;

TEST(Folders, ExecutableAndUserFolders) {
    const std::string exe = qv::platform::ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(PathOf(exe).is_absolute());
    EXPECT_TRUE(Exists(exe));

    // The data and settings folders follow the user's environment.
    ScratchDir dir;
#ifdef _WIN32
    ScopedEnv data("APPDATA", dir / "Roaming");
    EXPECT_EQ(qv::platform::UserDataFolder(), dir / "Roaming");
    EXPECT_EQ(qv::platform::UserConfigFolder(), dir / "Roaming");
#else
    ScopedEnv data("XDG_DATA_HOME", dir / "data");
    ScopedEnv config("XDG_CONFIG_HOME", dir / "config");
    EXPECT_EQ(qv::platform::UserDataFolder(), dir / "data");
    EXPECT_EQ(qv::platform::UserConfigFolder(), dir / "config");
#endif
}

TEST(Folders, SystemFoldersAreNoPortableCopy) {
    EXPECT_TRUE(qv::platform::IsSystemFolder(SystemFolderExample()));
    EXPECT_FALSE(qv::platform::IsSystemFolder(UserFolderExample()));
    ScratchDir dir;
    EXPECT_FALSE(qv::platform::IsSystemFolder(dir.str()));
#ifdef _WIN32
    // Letter case and either separator name the same folder; a longer name beside it does not.
    std::string upper = SystemFolderExample();
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(qv::platform::IsSystemFolder(upper));
    std::string slashed = SystemFolderExample();
    for (char& c : slashed)
        if (c == '\\') c = '/';
    EXPECT_TRUE(qv::platform::IsSystemFolder(slashed));
    const std::string root = SystemFolderExample().substr(0, SystemFolderExample().find_last_of('\\'));
    EXPECT_FALSE(qv::platform::IsSystemFolder(root + " Extra\\Quorvia"));
#else
    EXPECT_TRUE(qv::platform::IsSystemFolder("/opt/quorvia/bin"));
    EXPECT_FALSE(qv::platform::IsSystemFolder("/optional/quorvia"));
#endif
}

TEST(Folders, WritableFolder) {
    ScratchDir dir;
    EXPECT_TRUE(qv::platform::CanWriteFolder(dir.str()));
    EXPECT_FALSE(qv::platform::CanWriteFolder(dir / "missing"));
    EXPECT_FALSE(qv::platform::CanWriteFolder(""));
    // Asking leaves nothing behind.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}
