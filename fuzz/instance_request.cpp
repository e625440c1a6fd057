// What a second instance (or any process of the user) sends the running instance.

#include "FuzzSupport.h"
#include "platform/InstanceProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    InstanceRequest request;
    std::size_t used = 0;
    const InstanceReadStatus status = ReadInstanceRequest(bytes, size, request, used);
    if (status != InstanceReadStatus::kComplete) {
        FUZZ_CHECK(used == 0);
        // Bytes arrive in pieces: a refused start stays refused whatever follows.
        if (status == InstanceReadStatus::kRefused) {
            const std::string more = fuzz::Bytes(data, size) + "QVIR";
            FUZZ_CHECK(ReadInstanceRequest(more.data(), more.size(), request, used) ==
                       InstanceReadStatus::kRefused);
        }
        return 0;
    }
    FUZZ_CHECK(used >= kInstanceHeaderSize && used <= size);
    FUZZ_CHECK(request.data.size() == used - kInstanceHeaderSize &&
               request.data.size() <= kMaxInstancePayload);
    FUZZ_CHECK(request.kind == InstanceRequest::Kind::CopyData ||
               request.kind == InstanceRequest::Kind::Command);
    // What was read is exactly what the sender encodes.
    FUZZ_CHECK(EncodeInstanceRequest(request) == std::string(bytes, used));
    // A request cut anywhere is not taken early.
    InstanceRequest partial;
    std::size_t partialUsed = 0;
    for (std::size_t n : {std::size_t{0}, kInstanceHeaderSize - 1, kInstanceHeaderSize, used - 1}) {
        if (n >= used) continue;
        FUZZ_CHECK(ReadInstanceRequest(bytes, n, partial, partialUsed) == InstanceReadStatus::kNeedMore);
    }
    return 0;
}
