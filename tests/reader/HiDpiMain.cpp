#include <gtest/gtest.h>

#include <QApplication>

#include "TestSupport.h"
#include "reader/PdfHelperClient.h"

// The reader on a screen at 200 % scaling: every window has a device pixel ratio of 2.
int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    // The helper built beside the client (tests run from a folder of their own).
    reader::CPdfHelperClient::SetProgram(testsupport::BinDir() + "/quorvia-pdf-helper");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
