// Link handler registration and autostart in a temporary XDG home.
#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Registration.h"
#include "platform/linux/DesktopEntry.h"
#include "platform/linux/DesktopFiles.h"
#include "settings/Autostart.h"
#include "settings/UrlScheme.h"
#include "util/AppPath.h"
#include "util/FileSystem.h"

using namespace testsupport;
using namespace qv::platform::xdg;
using qv::platform::BuildUrlSchemeCommand;

namespace {

// Points XDG_CONFIG_HOME and XDG_DATA_HOME at subfolders of a fresh temporary directory; the
// variables are not restored afterwards, so each test makes its own XdgHome before it touches any
// XDG path.
struct XdgHome {
    TempDir dir;
    XdgHome() {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    }
};

// Returns the Exec value of a desktop entry as ReadDesktopEntryValue leaves it; the value starts
// out empty.
std::string ExecOf(const std::string& file) {
    std::string value;
    ReadDesktopEntryValue(ReadFile(file), "Exec", value);
    return value;
}

}  // namespace

TEST(UrlScheme, CommandQuotesEscapesAndDoublesPercent) {
    // The path is wrapped in double quotes and followed by %u, the desktop-entry field code for a
    // single URL.
    EXPECT_EQ(BuildUrlSchemeCommand("/opt/q/quorvia"), "\"/opt/q/quorvia\" %u");
    // A literal % in the path is doubled so it is not read as a field code.
    EXPECT_EQ(BuildUrlSchemeCommand("/opt/100%/quorvia"), "\"/opt/100%%/quorvia\" %u");
    // $, backtick and double quote inside the quotes each get a backslash that is escaped once
    // more, so the file text holds two backslashes before each of them (four in this C++ literal).
    EXPECT_EQ(BuildUrlSchemeCommand("/a $b`c\"d/q"), "\"/a \\\\$b\\\\`c\\\\\"d/q\" %u");
}

TEST(UrlScheme, RegisterRewritesOnlyWhenTheCommandDiffers) {
    XdgHome home;
    // One registration writes the scheme's desktop entry and points mimeapps.list at it.
    RegisterUrlScheme();
    const std::string entry = SchemeDesktopFilePath();
    ASSERT_TRUE(FileExists(entry));
    EXPECT_EQ(ExecOf(entry), BuildUrlSchemeCommand(GetExePath()));
    EXPECT_NE(ReadFile(entry).find("MimeType=x-scheme-handler/quvo;"), std::string::npos);
    EXPECT_NE(ReadFile(MimeAppsListPath()).find("x-scheme-handler/quvo=quorvia-quvo.desktop"),
              std::string::npos);

    // Same command in other letter case: left as it is.
    std::string text = ReadFile(entry);
    std::string upper = BuildUrlSchemeCommand(GetExePath());
    // Upper-cases the whole expected command; the marker check below shows the entry is left
    // alone, so the comparison of the current Exec with the wanted one ignores letter case.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    text.replace(text.find(ExecOf(entry)), ExecOf(entry).size(), upper);
    // This line survives only if RegisterUrlScheme leaves the file untouched.
    text += "X-Marker=kept\n";
    WriteFile(entry, text);
    RegisterUrlScheme();
    EXPECT_NE(ReadFile(entry).find("X-Marker=kept"), std::string::npos);

    // The program moved: rewritten.
    text.replace(text.find(upper), upper.size(), BuildUrlSchemeCommand("/old/place/quorvia"));
    WriteFile(entry, text);
    RegisterUrlScheme();
    EXPECT_EQ(ExecOf(entry), BuildUrlSchemeCommand(GetExePath()));
    EXPECT_EQ(ReadFile(entry).find("X-Marker"), std::string::npos);
}

TEST(UrlScheme, AssociationKeepsOtherLinesAndUnregisterRemovesOurs) {
    XdgHome home;
    // The folder for mimeapps.list is created first, so an existing association file can be in
    // place before registering.
    CreateDirectoryChain(DirName(MimeAppsListPath()));
    WriteFile(MimeAppsListPath(),
              "[Default Applications]\ntext/html=browser.desktop\nx-scheme-handler/quvo=other.desktop\n"
              "[Added Associations]\napplication/pdf=viewer.desktop\n");
    RegisterUrlScheme();
    const std::string mime = ReadFile(MimeAppsListPath());
    EXPECT_NE(mime.find("text/html=browser.desktop"), std::string::npos);
    EXPECT_NE(mime.find("application/pdf=viewer.desktop"), std::string::npos);
    EXPECT_NE(mime.find("x-scheme-handler/quvo=quorvia-quvo.desktop"), std::string::npos);
    // An existing handler for the scheme that names another entry is replaced, not kept next to
    // ours.
    EXPECT_EQ(mime.find("other.desktop"), std::string::npos);

    // Unregistering deletes the scheme's entry and removes only its line from mimeapps.list,
    // leaving the other associations.
    EXPECT_TRUE(UnregisterUrlScheme());
    EXPECT_FALSE(FileExists(SchemeDesktopFilePath()));
    const std::string after = ReadFile(MimeAppsListPath());
    EXPECT_EQ(after.find("x-scheme-handler/quvo"), std::string::npos);
    EXPECT_NE(after.find("text/html=browser.desktop"), std::string::npos);
}

TEST(Autostart, OnOffKeepsTheEntry) {
    XdgHome home;
    EXPECT_EQ(ReadAutostartValue(), "");
    // A path containing a space must come back unchanged from the entry, where it is stored quoted
    // in Exec.
    ASSERT_EQ(WriteAutostartValue("/opt/q 1/quorvia"), qv::Result::Ok);
    EXPECT_EQ(ReadAutostartValue(), "/opt/q 1/quorvia");
    std::string exec;
    ReadDesktopEntryValue(ReadFile(AutostartFilePath()), "Exec", exec);
    EXPECT_EQ(exec, "\"/opt/q 1/quorvia\"");  // no arguments at autostart
    // An empty value switches autostart off by keeping the entry with Hidden=true instead of
    // deleting it; ReadAutostartValue then reports "".
    ASSERT_EQ(WriteAutostartValue(""), qv::Result::Ok);
    EXPECT_TRUE(FileExists(AutostartFilePath()));
    EXPECT_EQ(ReadAutostartValue(), "");
    std::string hidden;
    ReadDesktopEntryValue(ReadFile(AutostartFilePath()), "Hidden", hidden);
    EXPECT_EQ(hidden, "true");
}
