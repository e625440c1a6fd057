#pragma once

#include <string>

// Opens an http or https address in the user's browser; anything else is refused
// (false) so that no other scheme or local file can be started from site data.
bool OpenInBrowser(const std::string& url);

bool IsWebUrl(const std::string& url);
