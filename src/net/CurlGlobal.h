#pragma once

#include <memory>

#include <curl/curl.h>

// curl_global_init is not thread-safe on every build of libcurl; every user calls this first.
void EnsureCurlGlobalInit();

struct CurlEasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct CurlSlistDeleter {
    void operator()(curl_slist* s) const { curl_slist_free_all(s); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

// What every request of the program allows: http and https only, also after a redirect,
// at most five redirects, and no signals from libcurl's resolver on worker threads.
void SetWebOnlyTransfer(CURL* easy);
