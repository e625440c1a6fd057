#pragma once

#include <string>

#include "util/ResultCodes.h"

// A blocking GET of a small text resource. 0 when a response below 400 was read (each
// body line followed by "\n"); qv::Result::InvalidArg for a URL that is not absolute http(s) (nothing
// is sent); qv::Result::Fail for a status of 400 or above (empty text) or a network error (the
// lines read so far). `lastStatus`, when given, receives the HTTP status, curl's error code
// after an error, or 0 when nothing was sent.
qv::HResult HttpGetText(const std::string& url, std::string& text, long* lastStatus = nullptr);

// True for an absolute http or https URL with a host.
bool IsHttpUrl(const std::string& url);
