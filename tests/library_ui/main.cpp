#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>

#include "BtTestSupport.h"
#include "DownloadTestSupport.h"
#include "TestSupport.h"
#include "bt/DLBT.h"
#include "web/ResScheme.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A program folder, a runtime folder, a session bus and an xdg-open of our own.
    testsupport::TempDir home;
    testsupport::TempDir runtime;
    ::setenv("QUORVIA_HOME", home.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    dltest::OpenRecorder::Install();
    if (!dltest::SessionBus::Start()) return 1;
    RegisterResScheme();
    QApplication app(argc, argv);
    // One quiet kernel on 127.0.0.1 for the whole program, as the client has.
    bttest::StartQuietKernel();
    const int result = RUN_ALL_TESTS();
    DLBT_Shutdown();
    dltest::SessionBus::Stop();
    return result;
}
