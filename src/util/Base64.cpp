/*
 * Encodes and decodes base64 with the alphabet A–Z, a–z, 0–9, "+" and "/". The encoder takes three
 * bytes at a time and pads the last group with "=". The decoder reads four-character groups under
 * its own stop rules and within a byte limit.
 */
#include "util/Base64.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for any other character, "=" included; the decoder handles "=" before it calls this.
int Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string Base64Encode(const std::string& bytes) {
    // The limit applies to the encoded length: 5 bytes give (5 + 2) / 3 * 4 = 8 characters.
    const std::size_t outLen = (bytes.size() + 2) / 3 * 4;
    if (outLen > 65535) return {};
    std::string out;
    out.reserve(outLen);
    std::size_t i = 0;
    // Only full groups run here: with 5 bytes the loop ends at i = 3, leaving rest = 2.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        // One leftover byte gets two "=", so "M" encodes as "TQ==".
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool Base64Decode(const std::string& text, std::size_t outputLimit, std::string& out) {
    out.clear();
    std::size_t pos = 0;
    if (text.size() >= 2 && text[0] == '+' && text[1] == ' ') pos = 2;
    // The decoder works on NUL-terminated text: nothing after a NUL exists for it.
    const std::size_t end = std::min(text.size(), text.find('\0'));
    auto remaining = [&] { return end - pos; };
    // Text that is empty, starts with CR or is shorter than four characters decodes to nothing and
    // still succeeds.
    if (pos < end && text[pos] == '\r') return true;
    if (remaining() < 4) return true;
    for (;;) {
        const char c0 = text[pos], c1 = text[pos + 1], c2 = text[pos + 2], c3 = text[pos + 3];
        const int v0 = Value(c0), v1 = Value(c1);
        const int v2 = c2 == '=' ? 0 : Value(c2), v3 = c3 == '=' ? 0 : Value(c3);
        // An "=" in the first two positions fails here, because Value rejects it.
        if (v0 < 0 || v1 < 0 || v2 < 0 || v3 < 0) return false;
        auto emit = [&](int byte) {
            // The limit is checked before each byte, so with a limit of 2 the group "TWFu" fails
            // on its third byte.
            if (out.size() >= outputLimit) return false;
            out += static_cast<char>(byte & 0xFF);
            return true;
        };
        if (!emit((v0 << 2) | (v1 >> 4))) return false;
        if (c2 != '=') {
            if (!emit((v1 << 4) | (v2 >> 2))) return false;
            if (c3 != '=' && !emit((v2 << 6) | v3)) return false;
        }
        pos += 4;
        // A padded group ends decoding; anything after it is ignored.
        if (c3 == '=') return true;
        if (pos >= end || text[pos] == '\r') return true;
        // A trailing group of one to three characters is ignored, so "TWFuTQ" decodes to "Man".
        if (remaining() < 4) return true;
    }
}
