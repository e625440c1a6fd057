/*
 * Registers the res scheme before the Qt application exists, then runs all tests.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "web/ResScheme.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    RegisterResScheme();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
