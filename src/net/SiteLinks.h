#pragma once

#include <functional>
#include <string>

// The four fields a "quvo://" link carries.
struct LinkFields {
    std::string bookName;    // F1
    std::string author;      // F2
    std::string bookId;      // F3, decimal text
    std::string torrentUrl;  // F4, everything after the third separator
};

inline constexpr const char* kLinkScheme = "quvo://";
inline constexpr const char* kLinkSeparator = "|:|";

// Base64 of UTF-8 text, cut at the first NUL; the empty text on any failure.
std::string DecodeLinkPayload(const std::string& payload);

// The payload of a link: every "quvo://", the three skipped characters and the trailing "/"
// removed (but not the payload's own last "/").
std::string LinkPayload(const std::string& link);

// Decodes the payload and splits it. False (the link is ignored) when F3 or F4 stays empty;
// an empty F1 or F2 leaves the later fields untaken, so it fails the same way.
bool ParseLink(const std::string& link, LinkFields& fields);

// The file name a torrent URL may use locally: its last path segment with "..", "/", "\"
// and control characters removed; "download.torrent" when nothing is left. A name longer
// than a file name may be (255 bytes) loses the end of its stem, never inside a character,
// and keeps its extension (".torrent").
std::string SafeTorrentFileName(const std::string& torrentUrl);

// `saveFolder` + "torrent/" + the safe file name of `torrentUrl`, made unique by the "(n)"
// rule when a file of that path exists or `isHeld` says the path is taken (abc.torrent,
// abc(1).torrent, abc(2).torrent, ...), still within 255 bytes.
std::string MakeLocalTorrentPath(const std::string& saveFolder, const std::string& torrentUrl,
                                 const std::function<bool(const std::string&)>& isHeld = {});

// Whether a link's torrent address may be fetched: http or https only, and a host that names
// this machine or a private network (127/8, 10/8, 172.16/12, 192.168/16, 169.254/16, 0/8,
// ::1, ::, fc00::/7, fe80::/10, IPv4 in IPv6, "localhost" and names below it) only when the
// site root itself is such a host, as the demo site's is. The address is read as libcurl
// reads it and the host judged as written: no name is looked up.
bool IsAcceptedTorrentUrl(const std::string& torrentUrl, const std::string& siteRoot);

// Paths below the site root, as the client uses them.
namespace SitePath {
inline constexpr const char* kIndex = "/index.html";
inline constexpr const char* kFootAd = "/bt/foot_ad.htm";
inline constexpr const char* kDownloadAd = "/bt/ad.htm";
inline constexpr const char* kFetchDialogAd = "/bt/dd_ad.htm";
inline constexpr const char* kShareAd = "/bt/share_ad.htm";
inline constexpr const char* kUpload = "/upload.php";
inline constexpr const char* kArticles = "/article/index.html";
inline constexpr const char* kOptionAd = "/bt/option_ad.htm";
inline constexpr const char* kSettingsPageAd = "/bt/ss_ad.htm";
inline constexpr const char* kUserInfo = "/passport.php?action=userinfo";
inline constexpr const char* kRegister = "/register.html";
inline constexpr const char* kHelpArticle = "/article/8.html";
inline constexpr const char* kLogin = "/login.php";
inline constexpr const char* kVersionFile = "/bt/ver.txt";
inline constexpr const char* kInstaller = "/bt/Setup.exe";
inline constexpr const char* kInstallerSignature = "/bt/Setup.exe.sig";
}  // namespace SitePath

// "/comment.php?bID=" + bookId
std::string CommentPath(const std::string& bookId);
// "/search.php?keyword=" + the UTF-8 keyword percent-encoded
std::string SearchUrlPath(const std::string& keyword);
// "/book/" + id / 1000 + "/" + id + "_" + Base64Encode(bookId) + ".html", id being the
// bookId read as a number ("%d")
std::string BookPagePath(const std::string& bookId);
