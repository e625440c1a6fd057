#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>

#include "TestSupport.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "web/ResScheme.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A program folder and a private runtime folder of our own.
    testsupport::TempDir home;
    testsupport::TempDir runtime;
    ::setenv("QUORVIA_HOME", home.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    // Nothing leaves this machine: sites and trackers on a closed local port unless a
    // test runs its own.
    const std::string dead = "http://127.0.0.1:" + std::to_string(testsupport::FreeTcpPort());
    TheIni().SetString(kConfigSection, "siteRoot", dead);
    TheIni().SetString(kConfigSection, "trackerUrl", dead + "/announce");
    TheIni().SetString(kConfigSection, "quickReadUrl", dead + "/quickread/");
    RegisterResScheme();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
