/*
 * Gives every reader the same reading of conf.ini. Switches go through one key table holding each
 * key's "on" value and its default. The port is clamped and the limits are read by their leading
 * number. The site addresses come from the process-wide store and fall back to the built-in
 * defaults when a key is absent or empty.
 */
#include "settings/Settings.h"

#include "settings/IniFile.h"
#include "util/Number.h"

namespace {

struct SwitchKey {
    const char* key;
    int onValue;
    bool byDefault;
};

SwitchKey KeyOf(Switch which) {
    switch (which) {
        case Switch::Dht:
            return {"DHT", 1, true};
        case Switch::Upnp:
            return {"UPnP", 1, true};
        case Switch::Lsd:
            return {"LSD", 1, true};
        case Switch::Firewall:
            return {"ICF", 1, true};
        case Switch::CloseToTray:
            return {"directClose", 0, true};
        case Switch::AutoLogin:
            return {"autoLogin", 1, false};
        case Switch::SoundPrompt:
            return {"soundPrompt", 1, true};
    }
    return {"", 1, false};
}

}  // namespace

bool GetSwitch(const CIniFile& ini, Switch which) {
    const SwitchKey k = KeyOf(which);
    // The "off" value is the other of 0 and 1. For CloseToTray (on 0, default on), an absent key
    // reads 0, so the switch is on. A stored 1, or any other number, reads off.
    const int off = 1 - k.onValue;
    return ini.GetInt(kConfigSection, k.key, k.byDefault ? k.onValue : off) == k.onValue;
}

void SetSwitch(CIniFile& ini, Switch which, bool on) {
    const SwitchKey k = KeyOf(which);
    ini.SetInt(kConfigSection, k.key, on ? k.onValue : 1 - k.onValue);
}

int GetListenPort(const CIniFile& ini) {
    const int port = ini.GetInt(kConfigSection, "port", 0);
    // Out-of-range values such as 70000 or -5 become 0. Text that GetInt cannot read already
    // arrives as 0.
    return port < 0 || port > 65535 ? 0 : port;
}

int GetDownloadLimitKb(const CIniFile& ini) {
    return ParseLeadingNumber(ini.GetString(kConfigSection, "maxDownSpeed", "0"));
}

int GetUploadLimitKb(const CIniFile& ini) {
    return ParseLeadingNumber(ini.GetString(kConfigSection, "maxUploadSpeed", "0"));
}

std::string GetSiteRoot() {
    std::string root = TheIni().GetString(kConfigSection, "siteRoot", kDefaultSiteRoot);
    while (!root.empty() && root.back() == '/') root.pop_back();
    return root.empty() ? std::string(kDefaultSiteRoot) : root;
}

std::string SiteUrl(const std::string& path) { return GetSiteRoot() + path; }

std::string GetTrackerUrl() {
    const std::string url = TheIni().GetString(kConfigSection, "trackerUrl", kDefaultTrackerUrl);
    return url.empty() ? std::string(kDefaultTrackerUrl) : url;
}

std::string GetQuickReadUrl() {
    const std::string url = TheIni().GetString(kConfigSection, "quickReadUrl", kDefaultQuickReadUrl);
    return url.empty() ? std::string(kDefaultQuickReadUrl) : url;
}
