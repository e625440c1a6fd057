/*
 * Checks the wire format of instance requests. A request from EncodeInstanceRequest reads back
 * field for field, and any shorter prefix asks for more bytes. Headers with a wrong magic, kind or
 * length are refused before any payload is sent. Header builds raw headers by hand, and Read runs
 * ReadInstanceRequest over a whole string.
 */
#include <gtest/gtest.h>

#include "platform/InstanceProtocol.h"
#include "platform/InstanceRequests.h"

namespace {

// Four magic bytes, then kind, value and length as four little-endian bytes each, 16 bytes in all;
// a length of 1 gives the bytes 01 00 00 00.
std::string Header(const char* magic, std::uint32_t kind, std::uint32_t value, std::uint32_t length) {
    std::string out(magic, 4);
    for (std::uint32_t v : {kind, value, length})
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// The whole string is offered, so used shows how many of its bytes one request took.
InstanceReadStatus Read(const std::string& bytes, InstanceRequest& request, std::size_t& used) {
    return ReadInstanceRequest(bytes.data(), bytes.size(), request, used);
}

}  // namespace

TEST(InstanceProtocol, RequestsSurviveTheWireAndEveryPrefixWaitsForMore) {
    // The cases are a link, a command with an empty payload, and a payload with a NUL inside under
    // the largest 32-bit value, so neither zero bytes nor high bits may be lost.
    const InstanceRequest requests[] = {
        {InstanceRequest::Kind::CopyData, kCopyDataLink, "quvo://abcXYZ=="},
        {InstanceRequest::Kind::Command, kCmdExitApp, ""},
        {InstanceRequest::Kind::CopyData, 0xFFFFFFFFul, std::string("a\0b", 3)},
    };
    for (const auto& sent : requests) {
        const std::string wire = EncodeInstanceRequest(sent);
        ASSERT_EQ(wire.size(), kInstanceHeaderSize + sent.data.size());
        InstanceRequest got;
        // Starting at 99 exposes a read that does not set used.
        std::size_t used = 99;
        // Bytes that follow belong to nobody: the request ends where its length says.
        ASSERT_EQ(Read(wire + "trailing", got, used), InstanceReadStatus::kComplete);
        EXPECT_EQ(used, wire.size());
        EXPECT_EQ(got.kind, sent.kind);
        EXPECT_EQ(got.value, sent.value);
        EXPECT_EQ(got.data, sent.data);
        // Every prefix, from empty to one byte short, must wait; none may be taken as a request.
        for (std::size_t n = 0; n < wire.size(); ++n)
            EXPECT_EQ(Read(wire.substr(0, n), got, used), InstanceReadStatus::kNeedMore) << n;
    }
}

TEST(InstanceProtocol, RefusesBadHeadersBeforeTheirPayload) {
    struct Case {
        const char* name;
        std::string bytes;
        InstanceReadStatus status;
    } cases[] = {
        {"bad magic", Header("QVIX", 1, kCopyDataLink, 0), InstanceReadStatus::kRefused},
        {"kind 0", Header("QVIR", 0, 0, 0), InstanceReadStatus::kRefused},
        {"kind 3", Header("QVIR", 3, 0, 0), InstanceReadStatus::kRefused},
        {"payload one over the limit", Header("QVIR", 1, kCopyDataLink, kMaxInstancePayload + 1),
         InstanceReadStatus::kRefused},
        {"largest length", Header("QVIR", 2, 0, 0xFFFFFFFFu), InstanceReadStatus::kRefused},
        {"payload at the limit, not yet sent", Header("QVIR", 1, kCopyDataLink, kMaxInstancePayload),
         InstanceReadStatus::kNeedMore},
        {"magic judged only with a whole header", std::string("XXXXXXXXXXXXXXX"),
         InstanceReadStatus::kNeedMore},
    };
    for (const auto& c : cases) {
        InstanceRequest got;
        // Refused and waiting reads alike must report that no bytes were used.
        std::size_t used = 99;
        EXPECT_EQ(Read(c.bytes, got, used), c.status) << c.name;
        EXPECT_EQ(used, 0u) << c.name;
    }
}
