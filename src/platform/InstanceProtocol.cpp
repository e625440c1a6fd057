/*
 * Encodes and parses the request format shared by both instances: a four-byte magic, then kind,
 * value and payload length as little-endian 32-bit numbers, then the payload. The reader judges
 * the 16-byte header before waiting for the payload, so a bad kind or oversized length is refused
 * as soon as the header arrives.
 */
#include "platform/InstanceProtocol.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'I', 'R'};

void PutU32(std::string& out, std::uint32_t v) {
    // Least significant byte first: 0x00000401 becomes the bytes 01 04 00 00.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t GetU32(const char* in) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return v;
}

}  // namespace

std::string EncodeInstanceRequest(const InstanceRequest& request) {
    std::string out(kMagic, 4);
    PutU32(out, static_cast<std::uint32_t>(request.kind));
    PutU32(out, static_cast<std::uint32_t>(request.value));
    PutU32(out, static_cast<std::uint32_t>(request.data.size()));
    out += request.data;
    return out;
}

InstanceReadStatus ReadInstanceRequest(const char* data, std::size_t size, InstanceRequest& request,
                                       std::size_t& used) {
    // Reset first so every status but kComplete reports no bytes consumed.
    used = 0;
    if (size < kInstanceHeaderSize) return InstanceReadStatus::kNeedMore;
    if (std::memcmp(data, kMagic, 4) != 0) return InstanceReadStatus::kRefused;
    const std::uint32_t kind = GetU32(data + 4);
    const std::uint32_t value = GetU32(data + 8);
    const std::uint32_t length = GetU32(data + 12);
    if (length > kMaxInstancePayload || (kind != 1 && kind != 2)) return InstanceReadStatus::kRefused;
    // Here size is at least 16, so the subtraction cannot wrap.
    if (size - kInstanceHeaderSize < length) return InstanceReadStatus::kNeedMore;
    request.kind = kind == 1 ? InstanceRequest::Kind::CopyData : InstanceRequest::Kind::Command;
    request.value = value;
    request.data.assign(data + kInstanceHeaderSize, length);
    // Lets the caller consume just this request and keep any bytes after it.
    used = kInstanceHeaderSize + length;
    return InstanceReadStatus::kComplete;
}
