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

// Tag that follows "un_" and "ps_" in the credential store's value names.
inline constexpr const char* kCredentialTag = "QuorviaReader";
