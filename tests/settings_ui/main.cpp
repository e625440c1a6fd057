#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>

#include "TestSupport.h"
#include "web/ResScheme.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A program folder, a config folder (credentials, autostart entry) and a runtime
    // folder of our own: nothing of the user's is read or written.
    testsupport::TempDir home;
    testsupport::TempDir config;
    testsupport::TempDir runtime;
    ::setenv("QUORVIA_HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    RegisterResScheme();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
