/*
 * Starts a private dbus-daemon and test peers on it, and drives them with short-lived dbus-send
 * children. PrivateSessionBus runs the daemon on a socket in its own temp folder and exports that
 * address through DBUS_SESSION_BUS_ADDRESS, which every later child inherits. TrayHost and
 * NotificationService each spawn a peer that appends to a log in their folder, wait until the peer
 * owns its well-known name, and read the log back line by line. Start the bus before any peer,
 * because the peers and WaitForBusName reach it only through that inherited variable. Stopping
 * destroys the ChildProcess, which kills the child.
 */
#include "SessionBus.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace testsupport {

bool PrivateSessionBus::Start() {
    // The socket lives in the bus's temp folder: a folder /tmp/x gives "unix:path=/tmp/x/bus".
    const std::string address = "unix:path=" + (m_dir / "bus");
    m_daemon = std::make_unique<ChildProcess>(
        "dbus-daemon",
        std::vector<std::string>{"--session", "--nofork", "--nopidfile", "--address=" + address},
        std::map<std::string, std::string>{}, m_dir / "daemon.log");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    // With --nofork the spawned pid is the daemon itself. Readiness means its socket file exists,
    // polled for up to ten seconds. The environment variable is already set, even when this
    // returns false.
    return m_daemon->started() &&
           WaitFor([&] { return ::access((m_dir / "bus").c_str(), F_OK) == 0; }, std::chrono::seconds(10));
}

// Destroying the ChildProcess sends SIGKILL and reaps the daemon.
void PrivateSessionBus::Stop() { m_daemon.reset(); }

bool WaitForBusName(const std::string& name, std::chrono::milliseconds timeout) {
    return WaitFor(
        [&] {
            // Each poll spawns a new dbus-send that asks the bus daemon for the name's owner. It
            // exits 0 only once the name is owned, and each poll may itself take up to five
            // seconds.
            return ChildProcess(
                       "dbus-send",
                       {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus.GetNameOwner", "string:" + name},
                       {}, "/dev/null")
                       .Wait(std::chrono::seconds(5)) == 0;
        },
        timeout);
}

bool TrayHost::Start() {
    // The log is emptied before the peer starts, so Items lists only this run's registrations.
    WriteFile(m_dir / "items.log", "");
    m_peer = std::make_unique<ChildProcess>(BinDir() + "/../tests-bin/test_tray_host_peer",
                                            std::vector<std::string>{m_dir / "items.log"});
    if (m_peer->started() && WaitForBusName("org.kde.StatusNotifierWatcher", std::chrono::seconds(10)))
        return true;
    // Resetting kills a peer that started but never took the name, so Running reports false.
    m_peer.reset();
    return false;
}

void TrayHost::Stop() {
    if (!m_peer) return;
    // SIGTERM comes first with five seconds to exit. A peer still alive is then SIGKILLed by the
    // ChildProcess destructor in reset.
    m_peer->Kill(SIGTERM);
    m_peer->Wait(std::chrono::seconds(5));
    m_peer.reset();
}

namespace {
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = ReadFile(path);
    std::size_t start = 0;
    // Only newline-terminated lines are kept: "a\nb" gives {"a"}, and an empty or missing log
    // gives no lines.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}
}  // namespace

std::vector<std::string> TrayHost::Items() const { return Lines(m_dir / "items.log"); }

bool TrayHost::Click(const std::string& item) const {
    // Sends Activate with coordinates 0,0 to the item's bus name. The result is true only if
    // dbus-send exits 0 within ten seconds.
    return ChildProcess("dbus-send",
                        {"--session", "--type=method_call", "--dest=" + item, "/StatusNotifierItem",
                         "org.kde.StatusNotifierItem.Activate", "int32:0", "int32:0"},
                        {}, "/dev/null")
               .Wait(std::chrono::seconds(10)) == 0;
}

bool NotificationService::Start() {
    // Emptied first, as for the tray host, so Calls holds only this peer's calls.
    WriteFile(m_dir / "calls.log", "");
    m_peer = std::make_unique<ChildProcess>(BinDir() + "/../tests-bin/test_notification_peer",
                                            std::vector<std::string>{m_dir / "calls.log"});
    if (m_peer->started() && WaitForBusName("org.freedesktop.Notifications", std::chrono::seconds(10)))
        return true;
    m_peer.reset();
    return false;
}

void NotificationService::Stop() {
    if (!m_peer) return;
    m_peer->Kill(SIGTERM);
    m_peer->Wait(std::chrono::seconds(5));
    m_peer.reset();
}

std::vector<std::string> NotificationService::Calls() const { return Lines(m_dir / "calls.log"); }

bool NotificationService::Click(unsigned id) const {
    // Calls the peer's test control interface at /control, passing the notification id as a
    // uint32.
    return ChildProcess("dbus-send",
                        {"--session", "--type=method_call", "--dest=org.freedesktop.Notifications",
                         "/control", "org.quorvia.TestControl.Click", "uint32:" + std::to_string(id)},
                        {}, "/dev/null")
               .Wait(std::chrono::seconds(10)) == 0;
}

// The function-local static is built on first call and shared by every test in the program;
// nothing here starts it.
TrayHost& TheTrayHost() {
    static TrayHost host;
    return host;
}

}  // namespace testsupport
