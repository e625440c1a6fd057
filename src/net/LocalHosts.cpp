/*
 * Decides from its text alone whether a URL host names this machine or a private network.
 * IsLocalHost lowercases the host and sends a bracketed one to ParseIpv6. Any other host goes
 * through the localhost name checks and then to ParseIpv4, which accepts the resolver's loose
 * numeric forms through Ipv4Part. The parsed bytes are matched against the local ranges, with
 * IsLocalIpv6 reusing IsLocalIpv4 for mapped addresses.
 */
#include "net/LocalHosts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace {

using Ipv4 = std::array<std::uint8_t, 4>;
using Ipv6 = std::array<std::uint8_t, 16>;

// One part of an IPv4 address as the resolver reads it: decimal, octal after "0", hex after "0x".
std::optional<std::uint64_t> Ipv4Part(std::string_view part) {
    int base = 10;
    // A lone "0x" has size 2 and falls to the octal branch, where "x" then fails as a digit; "0"
    // alone stays decimal.
    if (part.size() > 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        base = 16;
        part.remove_prefix(2);
    } else if (part.size() > 1 && part[0] == '0') {
        base = 8;
        part.remove_prefix(1);
    }
    // At most 12 digits keeps the value below 2^48, so the uint64 never overflows; whether it fits
    // its bytes is checked by the caller.
    if (part.empty() || part.size() > 12) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : part) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0 || digit >= base) return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

// "a.b.c.d", "a.b.c", "a.b" or "a", the last part filling the bytes that remain.
std::optional<Ipv4> ParseIpv4(std::string_view text) {
    std::array<std::uint64_t, 4> parts{};
    std::size_t count = 0;
    while (true) {
        const auto dot = text.find('.');
        // Checked before parsing, so a fifth part fails; an empty part from "1..2" or a trailing
        // dot fails in Ipv4Part.
        if (count == 4) return std::nullopt;
        const auto part = Ipv4Part(text.substr(0, dot));
        if (!part) return std::nullopt;
        parts[count++] = *part;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    Ipv4 out{};
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (parts[i] > 255) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(parts[i]);
    }
    // Parts before the last must be bytes, and the last fills 5 - count bytes. For "127.1", parts
    // 127 and 1 give tailBytes 3, and out[3]=1, out[2]=out[1]=0 make 127.0.0.1.
    const std::size_t tailBytes = 5 - count;
    std::uint64_t tail = parts[count - 1];
    if (tail >> (8 * tailBytes)) return std::nullopt;
    for (std::size_t i = 4; i-- > count - 1;) {
        out[i] = static_cast<std::uint8_t>(tail & 0xFF);
        tail >>= 8;
    }
    return out;
}

std::optional<Ipv6> ParseIpv6(std::string_view text) {
    std::array<std::uint16_t, 8> groups{};
    std::size_t count = 0;
    std::optional<std::size_t> gap;  // where "::" stands
    if (text.starts_with("::")) {
        gap = 0;
        text.remove_prefix(2);
    }
    while (!text.empty()) {
        const auto colon = text.find(':');
        const std::string_view part = text.substr(0, colon);
        if (colon == std::string_view::npos && part.find('.') != std::string_view::npos) {
            // An IPv4 address as the last two groups, in dotted decimal only.
            const auto v4 = ParseIpv4(part);
            // count of at most 6 leaves room for the two groups it becomes; the three-dot test
            // turns away short forms such as "::127.1" that ParseIpv4 alone accepts.
            if (!v4 || count > 6 || std::count(part.begin(), part.end(), '.') != 3) return std::nullopt;
            groups[count++] = static_cast<std::uint16_t>((*v4)[0] << 8 | (*v4)[1]);
            groups[count++] = static_cast<std::uint16_t>((*v4)[2] << 8 | (*v4)[3]);
            break;
        }
        if (part.empty() || part.size() > 4 || count == 8) return std::nullopt;
        std::uint16_t value = 0;
        for (char c : part) {
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            // At most four hex digits fit 16 bits; a zone suffix such as "%eth0" fails here, and
            // IsLocalHost then counts the host as local.
            if (digit < 0) return std::nullopt;
            value = static_cast<std::uint16_t>(value << 4 | digit);
        }
        groups[count++] = value;
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
        if (text.starts_with(":")) {
            if (gap) return std::nullopt;
            gap = count;
            text.remove_prefix(1);
        } else if (text.empty()) {
            return std::nullopt;  // a single ":" at the end
        }
    }
    // A "::" stands for at least one zero group, so at most seven written groups are allowed with
    // it and exactly eight without it.
    if (gap ? count > 7 : count != 8) return std::nullopt;
    std::array<std::uint16_t, 8> full{};
    const std::size_t head = gap.value_or(count);
    // Groups before the gap go to the front and those after it to the end, with zeros between:
    // "fe80::1" has groups fe80,1 and gap 1, giving fe80,0,0,0,0,0,0,1.
    std::copy(groups.begin(), groups.begin() + head, full.begin());
    std::copy(groups.begin() + head, groups.begin() + count, full.end() - (count - head));
    Ipv6 out{};
    for (std::size_t i = 0; i < 8; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(full[i] >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(full[i] & 0xFF);
    }
    return out;
}

bool IsLocalIpv4(const Ipv4& a) {
    // (a[1] & 0xF0) == 16 holds for second bytes 16 through 31, the 172.16/12 block.
    return a[0] == 127 || a[0] == 10 || a[0] == 0 || (a[0] == 172 && (a[1] & 0xF0) == 16) ||
           (a[0] == 192 && a[1] == 168) || (a[0] == 169 && a[1] == 254);
}

bool IsLocalIpv6(const Ipv6& a) {
    const auto zeroUpTo = [&](std::size_t n) {
        return std::all_of(a.begin(), a.begin() + n, [](auto b) { return b == 0; });
    };
    // Covers "::" (last byte 0) and "::1"; uniqueLocal is fc and fd, and linkLocal is fe80 through
    // febf.
    const bool unspecifiedOrLoopback = zeroUpTo(15) && a[15] <= 1;
    const bool uniqueLocal = (a[0] & 0xFE) == 0xFC;
    const bool linkLocal = a[0] == 0xFE && (a[1] & 0xC0) == 0x80;
    const bool v4Mapped = zeroUpTo(10) && a[10] == 0xFF && a[11] == 0xFF;
    return unspecifiedOrLoopback || uniqueLocal || linkLocal ||
           (v4Mapped && IsLocalIpv4({a[12], a[13], a[14], a[15]}));
}

}  // namespace

bool IsLocalHost(const std::string& written) {
    std::string host = written;
    for (char& c : host) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        const auto v6 = ParseIpv6(std::string_view(host).substr(1, host.size() - 2));
        return !v6 || IsLocalIpv6(*v6);
    }
    // The resolver takes "name." as "name".
    if (!host.empty() && host.back() == '.') host.pop_back();
    constexpr std::string_view localhost = "localhost";
    // Matches "localhost" or a name ending in ".localhost", so "a.localhost" is local but
    // "mylocalhost" is not.
    if (host == localhost || (host.ends_with(localhost) && host.size() > localhost.size() &&
                              host[host.size() - localhost.size() - 1] == '.'))
        return true;
    const auto v4 = ParseIpv4(host);
    return v4 && IsLocalIpv4(*v4);
}
