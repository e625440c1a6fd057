#pragma once

#include <functional>
#include <string>

// The program's fixed identifier handed to the kernel at start-up.
inline constexpr const wchar_t* kKernelAppId = L"{6F1C2A4E-3B7D-4E59-9A8C-52D0E1F7B3A6}";

// Text of the connection-limit notice (caption "悦卷网自动优化"), for `oldLimit`.
std::string ConnectionLimitNoticeText(unsigned oldLimit);

class CIniFile;

// What the kernel's start-up takes from conf.ini: the listening port and the DHT, UPnP
// and local discovery switches, read as the settings pages read them.
struct KernelStartupSettings {
    int port = 0;
    bool dht = true;
    unsigned flags = 0;  // DLBT_STARTUP_NO_LSD, DLBT_STARTUP_NO_UPNP
};
KernelStartupSettings ReadKernelStartupSettings(const CIniFile& ini);

// Starts the kernel's session on `port` (0: any free one), bound to `bindAddress` (empty:
// every address), with `flags` as DLBT_Startup takes them and the program's identifier.
// False when it did not start.
bool StartKernelSession(int port, const std::string& bindAddress, unsigned flags);

// Starts the kernel as the client does at start-up: firewall entry, connection limit
// (with `notice` called when the limit was raised — never on this platform), start-up
// with the settings above, the stored speed limits, DHT when it is on, user agent,
// encryption. Results are ignored, as the start-up routine wants; the kernel ends with
// DLBT_Shutdown.
void StartBtKernel(
    const std::function<void(const std::string& caption, const std::string& text)>& notice = {});
