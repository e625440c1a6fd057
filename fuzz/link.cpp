// A "quvo://" link as a web page hands it over, and the payload it carries.

#include "FuzzSupport.h"
#include "net/SiteLinks.h"
#include "util/Base64.h"
#include "util/TextCodec.h"

namespace {

// The local name of a downloaded .torrent stays one harmless path segment.
void CheckFileName(const std::string& url) {
    const std::string name = SafeTorrentFileName(url);
    FUZZ_CHECK(!name.empty() && name != ".");
    FUZZ_CHECK(name.find('/') == std::string::npos && name.find('\\') == std::string::npos);
    FUZZ_CHECK(name.find("..") == std::string::npos);
    for (char c : name) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
}

// The four fields the site meant, cut the way the client is documented to cut them.
bool ExpectedFields(std::string text, LinkFields& f) {
    const auto nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    if (!IsValidUtf8(text)) return false;
    std::string* parts[] = {&f.bookName, &f.author, &f.bookId};
    for (std::string* part : parts) {
        const auto pos = text.find(kLinkSeparator);
        if (pos == std::string::npos || pos == 0) return false;
        *part = text.substr(0, pos);
        text.erase(0, pos + 3);
    }
    f.torrentUrl = text;
    return !f.bookId.empty() && !f.torrentUrl.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = fuzz::Bytes(data, size);

    LinkFields fields;
    if (ParseLink(input, fields)) {
        FUZZ_CHECK(!fields.bookId.empty() && !fields.torrentUrl.empty());
        CheckFileName(fields.torrentUrl);
    }
    const std::string decoded = DecodeLinkPayload(input);
    FUZZ_CHECK(decoded.find('\0') == std::string::npos && IsValidUtf8(decoded));
    CheckFileName(input);

    // The input as the fields text of a link the site writes: it must come back whole. A last
    // group "////" (bytes FF FF FF, never UTF-8 text) cannot be told from slashes a browser
    // added, and is read as theirs.
    const std::string payload = Base64Encode(input);
    if (!payload.empty() && !payload.ends_with("////")) {
        LinkFields expected, got;
        const bool ok = ExpectedFields(input, expected);
        FUZZ_CHECK(ParseLink(std::string(kLinkScheme) + "abc" + payload + "/", got) == ok);
        if (ok) {
            FUZZ_CHECK(got.bookName == expected.bookName && got.author == expected.author);
            FUZZ_CHECK(got.bookId == expected.bookId && got.torrentUrl == expected.torrentUrl);
        }
    }
    return 0;
}
