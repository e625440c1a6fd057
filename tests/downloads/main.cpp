#include <gtest/gtest.h>

#include <cstdlib>

#include <QCoreApplication>

#include "BtTestSupport.h"
#include "TestSupport.h"
#include "bt/DLBT.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::TempDir home;
    ::setenv("QUORVIA_HOME", home.path().c_str(), 1);
    // No window: only an event loop for the engine's closing workers to report to.
    QCoreApplication app(argc, argv);
    bttest::StartQuietKernel();
    const int result = RUN_ALL_TESTS();
    DLBT_Shutdown();
    return result;
}
