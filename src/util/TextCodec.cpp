/*
 * Converts between UTF-8, UTF-16 and UTF-32 text with one strict decoder, DecodeOne, and one
 * encoder, AppendUtf8. Validation, the narrow conversions and the wide conversion all walk the
 * input with DecodeOne, and any invalid sequence makes the whole result empty. WideToUtf8 joins
 * surrogate pairs when wchar_t is 16 bits wide, then encodes. TruncateUtf8 cuts at a character
 * boundary without decoding.
 */
#include "util/TextCodec.h"

#include <cstdint>

namespace {

// Decodes one code point at `i`; returns its byte length, 0 when invalid.
std::size_t DecodeOne(const std::string& s, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        // The two-byte form takes five payload bits from the lead byte. min rejects overlong
        // forms: C0 80 decodes to 0, which is below 0x80, so it fails.
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        // Continuation bytes standing alone (10xxxxxx) and lead bytes F8 and above land here.
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, not a shorter character.
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Also rejects UTF-16 surrogate halves and anything above U+10FFFF. For example, F4 90 80 80
    // builds 0x110000 and fails.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Its only caller checks the range first, so the four-byte branch never sees a value above
// U+10FFFF.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

bool IsValidUtf8(const std::string& text) {
    char32_t cp;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = DecodeOne(text, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Valid input comes back unchanged, byte for byte; only the validity check does any work.
std::string Utf8ToAnsi(const std::string& utf8) { return IsValidUtf8(utf8) ? utf8 : std::string(); }

std::string AnsiToUtf8(const std::string& text) { return IsValidUtf8(text) ? text : std::string(); }

std::wstring Utf8ToWide(const std::string& utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    char32_t cp;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = DecodeOne(utf8, i, cp);
        if (n == 0) return {};
        // Where wchar_t is 16 bits, code points above U+FFFF become a surrogate pair. U+1F600
        // minus 0x10000 is 0xF600, which gives D83D and DE00.
        if constexpr (sizeof(wchar_t) == 2) {
            if (cp >= 0x10000) {
                cp -= 0x10000;
                out += static_cast<wchar_t>(0xD800 + (cp >> 10));
                out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
            } else {
                out += static_cast<wchar_t>(cp);
            }
        } else {
            out += static_cast<wchar_t>(cp);
        }
        i += n;
    }
    return out;
}

std::string WideToUtf8(const std::wstring& wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t cp = static_cast<char32_t>(wide[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            // A high surrogate joins only with a low one right after it. Unpaired halves keep
            // their own value and are rejected below.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size()) {
                const char32_t lo = static_cast<char32_t>(wide[i + 1]);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    ++i;
                }
            }
        }
        // On a 32-bit wchar_t this also rejects values past U+10FFFF.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
        AppendUtf8(out, cp);
    }
    return out;
}

std::string TruncateUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t cut = maxBytes;
    // Step back over continuation bytes to the start of the character that would be split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}
