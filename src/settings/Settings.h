#pragma once

#include <string>

// conf.ini keeps every key in this one section.
inline constexpr const char* kConfigSection = "CONFIG";

// Built-in defaults of the site addresses; conf.ini keys "siteRoot", "trackerUrl" and
// "quickReadUrl" override them (the demo and the tests point them at 127.0.0.1).
inline constexpr const char* kDefaultSiteRoot = "http://www.quorvia.cn";
inline constexpr const char* kDefaultTrackerUrl = "http://tracker.quorvia.cn:6969/announce";
inline constexpr const char* kDefaultQuickReadUrl = "http://sd.quorvia.cn/";

// Scheme and host of the site, without a trailing "/".
std::string GetSiteRoot();
// The site root followed by `path` (which starts with "/").
std::string SiteUrl(const std::string& path);
std::string GetTrackerUrl();
std::string GetQuickReadUrl();

class CIniFile;

// The on/off keys of conf.ini, one reading for every reader: a switch is on only when its
// key reads its "on" value (an absent key takes the default below), so that a value the
// settings pages show unticked never turns a switch on elsewhere.
enum class Switch {
    Dht,          // "DHT" 1, default on
    Upnp,         // "UPnP" 1 (UPnP and NAT-PMP), default on
    Lsd,          // "LSD" 1 (local peer discovery), default on; no page shows it
    Firewall,     // "ICF" 1, default on; nothing on this platform acts on it
    CloseToTray,  // "directClose" 0, default on: the close button hides to the tray
    AutoLogin,    // "autoLogin" 1, default off
    SoundPrompt,  // "soundPrompt" 1, default on
};
bool GetSwitch(const CIniFile& ini, Switch which);
// Stores the key's "on" value or the other of 0 and 1.
void SetSwitch(CIniFile& ini, Switch which, bool on);
// "port": the listening port for the next start; 0 (any) when absent or outside 0-65535.
int GetListenPort(const CIniFile& ini);
// "maxDownSpeed" / "maxUploadSpeed" in KB/s, read by their leading digits ("无限制" is 0,
// no limit).
int GetDownloadLimitKb(const CIniFile& ini);
int GetUploadLimitKb(const CIniFile& ini);

// Tag that follows "un_" and "ps_" in the credential store's value names.
inline constexpr const char* kCredentialTag = "QuorviaReader";
