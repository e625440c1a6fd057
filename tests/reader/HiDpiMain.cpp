#include <gtest/gtest.h>

#include <QApplication>

// The reader on a screen at 200 % scaling: every window has a device pixel ratio of 2.
int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
