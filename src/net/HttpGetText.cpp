/*
 * Performs a blocking libcurl GET of a small text answer, and tests whether a string is an
 * absolute http(s) URL. HttpGetText first checks the URL with IsHttpUrl. It then sets up one easy
 * handle: the body callback appends to a capped Body, and an optional progress callback polls the
 * caller's abort flag. After the transfer, the HTTP status is judged before curl's result, and the
 * body is normalised by JoinLines.
 */
#include "net/HttpGetText.h"

#include <curl/curl.h>

#include <memory>

#include "net/CurlGlobal.h"

namespace {

// Passed as CURLOPT_USERAGENT; when the header list also carries a User-Agent line, curl sends
// that line in its place.
constexpr const char* kConnectionAgent = "Microsoft Internet Browser";
constexpr const char* kBrowserAgent =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; POTU(RR:27082316:0:5205253); "
    ".NET CLR 1.0.3705; .NET CLR 2.0.50727; .NET CLR 1.1.FDM)";
// The answers are a version number or a login result; anything larger is not ours.
constexpr std::size_t kMaxText = 1u << 20;

struct Body {
    std::string data;
    bool tooLarge = false;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const std::size_t n = size * count;
    // Returning fewer bytes than offered makes curl stop with a write error, so an answer over 1
    // MiB fails; one of exactly 1048576 bytes still fits.
    if (body->data.size() + n > kMaxText) {
        body->tooLarge = true;
        return 0;
    }
    body->data.append(data, n);
    return n;
}

// Called by curl at least once a second while it waits: a non-zero answer ends the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* abort = static_cast<const std::atomic<bool>*>(user);
    return abort->load() ? 1 : 0;
}

// Each line without its break, followed by "\n"; a last line without a break counts.
std::string JoinLines(const std::string& body) {
    std::string out;
    std::size_t pos = 0;
    while (pos < body.size()) {
        std::size_t end = body.find('\n', pos);
        const bool last = end == std::string::npos;
        if (last) end = body.size();
        std::size_t stop = end;
        // Trims one CR before the LF, so "a\r\nb" yields "a\nb\n"; a body ending in "\n" gets no
        // extra empty line, and an empty body gives empty text.
        if (stop > pos && body[stop - 1] == '\r') --stop;
        out.append(body, pos, stop - pos);
        out += '\n';
        pos = last ? body.size() : end + 1;
    }
    return out;
}

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

}  // namespace

bool IsHttpUrl(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    char* scheme = nullptr;
    char* host = nullptr;
    bool ok = false;
    if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        const std::string s = scheme;
        // The parsed scheme is compared in lower case and the host must be non-empty; curl_free
        // accepts the null left by a failed get.
        ok = (s == "http" || s == "https") && host && *host;
    }
    curl_free(scheme);
    curl_free(host);
    // curl guesses a scheme for "host/path"; only a URL that names its scheme counts.
    return ok && (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 ||
                  url.rfind("HTTP://", 0) == 0 || url.rfind("HTTPS://", 0) == 0);
}

qv::HResult HttpGetText(const std::string& url, std::string& text, long* lastStatus,
                        const HttpTextLimits& limits) {
    text.clear();
    long status = 0;
    auto report = [&](qv::HResult hr) {
        if (lastStatus) *lastStatus = status;
        return hr;
    };
    // Nothing is sent, so the reported status stays 0.
    if (!IsHttpUrl(url)) return report(qv::Result::InvalidArg);
    EnsureCurlGlobalInit();
    CurlEasy easy(curl_easy_init());
    if (!easy) return report(qv::Result::Fail);
    CURL* e = easy.get();
    curl_slist* list = curl_slist_append(nullptr, "Accept: text/*");
    list = curl_slist_append(list, kBrowserAgent);
    CurlSlist headers(list);
    Body body;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_USERAGENT, kConnectionAgent);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    SetWebOnlyTransfer(e);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
    // The caller waits for the answer: a server that stalls or drips must not hold it longer.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.deadline.count()));
    if (limits.abort) {
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        // curl takes the callback data as a non-const pointer; OnProgress only loads the flag.
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(limits.abort));
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    }
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
    const CURLcode rc = curl_easy_perform(e);
    long code = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
    // The HTTP status wins over curl's result: a 404 is reported as the status, with the text left
    // empty by the clear at the top.
    if (code >= 400) {
        status = code;
        return report(qv::Result::Fail);
    }
    if (rc != CURLE_OK) {
        // Here the status slot carries curl's error code, such as a timeout, and text keeps
        // whatever body arrived before the error.
        status = rc;
        text = JoinLines(body.data);
        return report(qv::Result::Fail);
    }
    status = code;
    text = JoinLines(body.data);
    return report(qv::Result::Ok);
}
