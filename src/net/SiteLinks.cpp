#include "net/SiteLinks.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include <curl/curl.h>

#include "net/LocalHosts.h"
#include "util/Base64.h"
#include "util/FileSystem.h"
#include "util/TextCodec.h"
#include "util/UrlEncode.h"

std::string DecodeLinkPayload(const std::string& payload) {
    if (payload.empty()) return {};
    std::string bytes;
    if (!Base64Decode(payload, 65535, bytes)) return {};
    const auto nul = bytes.find('\0');
    if (nul != std::string::npos) bytes.resize(nul);
    return Utf8ToAnsi(bytes);
}

namespace {

void RemoveAll(std::string& text, const std::string& what) {
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos))
        text.erase(pos, what.size());
}

// Takes the field before the first separator, only when the separator is not at the start.
bool TakeField(std::string& rest, std::string& field) {
    const auto pos = rest.find(kLinkSeparator);
    if (pos == std::string::npos || pos == 0) return false;
    field = rest.substr(0, pos);
    rest.erase(0, pos + 3);
    return true;
}

}  // namespace

std::string LinkPayload(const std::string& link) {
    std::string rest = link;
    RemoveAll(rest, kLinkScheme);
    rest.erase(0, std::min<std::size_t>(3, rest.size()));
    // Browsers add "/" after the link, but the payload may end in "/" of its own (base64 of
    // bytes that end in six one-bits, as "?" does). A payload is whole groups of four
    // characters: the "/" that complete its last group are its own.
    const std::size_t payloadStart = rest.rfind("+ ", 0) == 0 ? 2 : 0;
    std::size_t dropped = 0;
    for (; !rest.empty() && rest.back() == '/'; ++dropped) rest.pop_back();
    for (; dropped > 0 && (rest.size() - payloadStart) % 4 != 0; --dropped) rest += '/';
    return rest;
}

bool ParseLink(const std::string& link, LinkFields& fields) {
    fields = {};
    std::string text = DecodeLinkPayload(LinkPayload(link));
    if (TakeField(text, fields.bookName) && TakeField(text, fields.author) && TakeField(text, fields.bookId))
        fields.torrentUrl = text;
    return !fields.bookId.empty() && !fields.torrentUrl.empty();
}

namespace {

// A name's stem and extension (its last "." and what follows; empty when there is none).
std::pair<std::string, std::string> SplitExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

// stem + insert + ext as one file name: a name too long for the file system loses the end
// of its stem (never inside a character), so the extension and the insert stay.
std::string FitFileName(const std::string& stem, const std::string& insert, const std::string& ext) {
    if (stem.size() + insert.size() + ext.size() <= kFileNameMax) return stem + insert + ext;
    if (insert.size() + ext.size() >= kFileNameMax) return TruncateUtf8(stem + insert + ext, kFileNameMax);
    return TruncateUtf8(stem, kFileNameMax - insert.size() - ext.size()) + insert + ext;
}

}  // namespace

std::string SafeTorrentFileName(const std::string& torrentUrl) {
    std::string name = BaseName(torrentUrl);
    std::string clean;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '/' || c == '\\') continue;
        clean += c;
    }
    RemoveAll(clean, "..");
    if (clean.empty() || clean == ".") return "download.torrent";
    const auto [stem, ext] = SplitExtension(clean);
    return FitFileName(stem, {}, ext);
}

std::string MakeLocalTorrentPath(const std::string& saveFolder, const std::string& torrentUrl,
                                 const std::function<bool(const std::string&)>& isHeld) {
    const auto isFree = [&](const std::string& path) {
        return !FileExists(path) && !(isHeld && isHeld(path));
    };
    const std::string folder = WithTrailingSeparator(saveFolder) + "torrent" + kPathSeparator;
    const std::string name = SafeTorrentFileName(torrentUrl);
    std::string path = folder + name;
    if (isFree(path)) return path;
    const auto [stem, ext] = SplitExtension(name);
    for (unsigned n = 1;; ++n) {
        path = folder + FitFileName(stem, "(" + std::to_string(n) + ")", ext);
        if (isFree(path)) return path;
    }
}

namespace {

struct UrlParts {
    std::string scheme, host;
};

// The scheme and host as libcurl itself reads `url` (numeric IPv4 forms made dotted, an
// IPv6 host in brackets), so that the check and the fetch agree on where it goes.
bool ParseUrlParts(const std::string& url, UrlParts& parts) {
    CURLU* handle = curl_url();
    if (!handle) return false;
    bool ok = curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    for (auto [part, out] :
         {std::pair{CURLUPART_SCHEME, &parts.scheme}, std::pair{CURLUPART_HOST, &parts.host}}) {
        char* text = nullptr;
        ok = ok && curl_url_get(handle, part, &text, 0) == CURLUE_OK && text;
        if (ok) *out = text;
        curl_free(text);
    }
    curl_url_cleanup(handle);
    return ok;
}

}  // namespace

bool IsAcceptedTorrentUrl(const std::string& torrentUrl, const std::string& siteRoot) {
    UrlParts target;
    if (!ParseUrlParts(torrentUrl, target) || (target.scheme != "http" && target.scheme != "https"))
        return false;
    if (!IsLocalHost(target.host)) return true;
    UrlParts site;
    return ParseUrlParts(siteRoot, site) && IsLocalHost(site.host);
}

std::string CommentPath(const std::string& bookId) { return "/comment.php?bID=" + bookId; }

std::string SearchUrlPath(const std::string& keyword) {
    return "/search.php?keyword=" + UrlEncode(AnsiToUtf8(keyword));
}

std::string BookPagePath(const std::string& bookId) {
    // Both numbers are "%d" of the number the text starts with (0 when none; clamped).
    const long long value = std::strtoll(bookId.c_str(), nullptr, 10);
    const int id = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    return "/book/" + std::to_string(id / 1000) + "/" + std::to_string(id) + "_" + Base64Encode(bookId) +
           ".html";
}
