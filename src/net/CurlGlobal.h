#pragma once

// curl_global_init is not thread-safe on every build of libcurl; every user calls this first.
void EnsureCurlGlobalInit();
