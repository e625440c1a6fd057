#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QSystemTrayIcon>

#include "SessionBus.h"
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
    // A session bus with a StatusNotifierItem tray host, as KDE and GNOME's AppIndicator
    // give: Qt chooses that kind of tray once, when it first asks for one.
    testsupport::PrivateSessionBus bus;
    if (!bus.Start() || !testsupport::TheTrayHost().Start()) return 1;
    RegisterResScheme();
    QApplication app(argc, argv);
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return 1;
    const int result = RUN_ALL_TESTS();
    testsupport::TheTrayHost().Stop();
    return result;
}
