/*
 * Runs the process-wide libcurl set-up once, and applies the transfer limits every easy handle
 * gets.
 */
#include "net/CurlGlobal.h"

#include <curl/curl.h>

#include <mutex>

void EnsureCurlGlobalInit() {
    // call_once makes concurrent first callers wait until the single init has finished.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void SetWebOnlyTransfer(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
}
