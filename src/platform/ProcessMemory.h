#pragma once

#include <cstdint>

namespace qv::platform {

// How much of this process's memory is resident now, in bytes; 0 when the system does
// not say. For a watch that ends work whose memory runs away.
std::uint64_t ResidentBytes();

}  // namespace qv::platform
