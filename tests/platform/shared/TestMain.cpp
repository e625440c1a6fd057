#include <gtest/gtest.h>

#ifndef _WIN32
#include <QCoreApplication>
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
#ifndef _WIN32
    // The Linux back end's channel and signal watch run in Qt's event loop.
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
