/*
 * Both functions hand the address to the platform shell layer.
 */
#include "util/Browser.h"

#include "platform/Shell.h"

bool IsWebUrl(const std::string& url) { return qv::platform::IsWebAddress(url); }

bool OpenInBrowser(const std::string& url) { return !qv::platform::OpenWebAddress(url); }
