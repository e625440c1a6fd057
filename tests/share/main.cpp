#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>

#include "TestSupport.h"
#include "web/ResScheme.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A program folder of our own.
    testsupport::TempDir home;
    ::setenv("QUORVIA_HOME", home.path().c_str(), 1);
    RegisterResScheme();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
