#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

// A private session bus (dbus-daemon) for one test program. Start points
// DBUS_SESSION_BUS_ADDRESS at it: call it before Qt's D-Bus is first used.
class PrivateSessionBus {
public:
    bool Start();
    void Stop();
    const std::string& Folder() const { return m_dir.path(); }

private:
    TempDir m_dir;
    std::unique_ptr<ChildProcess> m_daemon;
};

// True once `name` has an owner on the session bus (asked with dbus-send).
bool WaitForBusName(const std::string& name, std::chrono::milliseconds timeout);

// A StatusNotifierItem tray host on the session bus (test_tray_host_peer): it owns
// org.kde.StatusNotifierWatcher, says a host is registered and logs every item that
// registers. Qt decides once per program whether its tray icons go this way, so start
// it before the first tray icon exists.
class TrayHost {
public:
    bool Start();
    void Stop();
    bool Running() const { return m_peer != nullptr; }
    // The bus names of the items that registered, in order.
    std::vector<std::string> Items() const;
    // Clicks the item as a tray host does on a left click (its Activate method).
    bool Click(const std::string& item) const;

private:
    TempDir m_dir;
    std::unique_ptr<ChildProcess> m_peer;
};

// A desktop notification service on the session bus (test_notification_peer) that
// logs its calls: "notify ID REPLACES SUMMARY<TAB>BODY" and "close ID".
class NotificationService {
public:
    bool Start();
    void Stop();
    std::vector<std::string> Calls() const;
    // Clicks notification `id` as its user would.
    bool Click(unsigned id) const;

private:
    TempDir m_dir;
    std::unique_ptr<ChildProcess> m_peer;
};

// The test program's one tray host (not started until asked).
TrayHost& TheTrayHost();

}  // namespace testsupport
