#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>

#include "TestSupport.h"
#include "web/ResScheme.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A program folder, a config folder (credentials, autostart entry) and a private
    // runtime folder of our own.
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
