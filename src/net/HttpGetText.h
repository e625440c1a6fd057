#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "util/ResultCodes.h"

// How long one text request may take in all, connecting included. The answers are a login
// result or a version number, a few bytes that a working site sends at once; half a
// minute is about as long as a user waits at the login dialog before giving up, and it
// leaves room for the 5 s connect timeout and a redirect or two on a slow line.
inline constexpr std::chrono::milliseconds kTextRequestDeadline{30000};

struct HttpTextLimits {
    // Past it the request fails as any network error does (curl's timeout code).
    std::chrono::milliseconds deadline = kTextRequestDeadline;
    // When set (from any thread), the request ends within about a second, as a failure.
    const std::atomic<bool>* abort = nullptr;
};

// A blocking GET of a small text resource. 0 when a response below 400 was read (each
// body line followed by "\n"); qv::Result::InvalidArg for a URL that is not absolute http(s) (nothing
// is sent); qv::Result::Fail for a status of 400 or above (empty text) or a network error (the
// lines read so far). `lastStatus`, when given, receives the HTTP status, curl's error code
// after an error, or 0 when nothing was sent.
qv::HResult HttpGetText(const std::string& url, std::string& text, long* lastStatus = nullptr,
                        const HttpTextLimits& limits = {});

// True for an absolute http or https URL with a host.
bool IsHttpUrl(const std::string& url);
