#include <gtest/gtest.h>

#include <QApplication>

#include "TestSupport.h"
#include "reader/PdfHelperClient.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The helper built beside the client (tests run from a folder of their own).
    reader::CPdfHelperClient::SetProgram(testsupport::BinDir() + "/quorvia-pdf-helper");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
