#include "settings/Settings.h"

#include "settings/IniFile.h"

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
