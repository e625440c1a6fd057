#pragma once

#include <cstddef>
#include <string>

// One request from a second instance.
struct InstanceRequest {
    enum class Kind : unsigned { CopyData = 1, Command = 2 };
    Kind kind = Kind::Command;
    unsigned long value = 0;  // copy-data code or command id
    std::string data;         // copy-data bytes
};

// The largest request a running instance takes; larger ones are refused unread.
inline constexpr std::size_t kMaxInstancePayload = 1 << 20;

// On the wire: "QVIR", then kind, value and payload length as 32-bit little-endian
// numbers, then the payload.
inline constexpr std::size_t kInstanceHeaderSize = 16;

std::string EncodeInstanceRequest(const InstanceRequest& request);

enum class InstanceReadStatus {
    kNeedMore,  // a valid start; wait for more bytes
    kRefused,   // not a request (bad magic, unknown kind, oversized payload): drop the sender
    kComplete,  // `request` is filled and `used` bytes belong to it
};

// Reads the request at the start of the bytes received so far. The header is judged as
// soon as it is whole, so a sender that lies in it is refused before its payload is read.
InstanceReadStatus ReadInstanceRequest(const char* data, std::size_t size, InstanceRequest& request,
                                       std::size_t& used);
