#pragma once

#include <cerrno>
#include <system_error>

#include "util/ResultCodes.h"

namespace qv::platform::xdg {

// The Linux back end still writes through the shared file helpers, whose results are
// result codes: their system error, or EIO for a failure without one.
inline std::error_code ErrorFromResult(qv::HResult hr) {
    if (qv::Succeeded(hr)) return {};
    const int err = qv::SystemErrorFromHResult(hr);
    return {err != 0 ? err : EIO, std::generic_category()};
}

}  // namespace qv::platform::xdg
