#pragma once

#include <cstdint>
#include <system_error>

// Our names live in qv:: and differ from the Windows ones they mirror, so that a build
// which includes <windows.h> sees neither a clash nor a macro renaming them.
namespace qv {

// Result codes in the Windows result shape, so that callers compare against the same
// values everywhere: 0 success, negative failure.
using HResult = std::int32_t;

namespace Result {
inline constexpr HResult Ok = 0;
inline constexpr HResult False = 1;
inline constexpr HResult Fail = static_cast<HResult>(0x80004005u);
inline constexpr HResult InvalidArg = static_cast<HResult>(0x80070057u);
inline constexpr HResult OutOfMemory = static_cast<HResult>(0x8007000Eu);
}  // namespace Result

// A system error number (errno or a library's own code) folded into the failure range,
// as Windows does for its own system errors.
constexpr HResult HResultFromSystemError(int err) {
    return err == 0 ? Result::Ok
                    : static_cast<HResult>(0x80070000u | (static_cast<std::uint32_t>(err) & 0xFFFFu));
}

constexpr bool Succeeded(HResult hr) { return hr >= 0; }
constexpr bool Failed(HResult hr) { return hr < 0; }

// The system error number (errno) behind a failure result; 0 when there is none. The two
// Windows codes that share the system-error range map to their POSIX counterparts.
constexpr int SystemErrorFromHResult(HResult hr) {
    if (hr == Result::InvalidArg) return 22;   // EINVAL
    if (hr == Result::OutOfMemory) return 12;  // ENOMEM
    return (static_cast<std::uint32_t>(hr) & 0xFFFF0000u) == 0x80070000u ? static_cast<int>(hr & 0xFFFF) : 0;
}

// The result code of an error reported by the platform layer: its system error, with
// the two that have codes of their own.
inline HResult HResultFromError(const std::error_code& ec) {
    if (!ec) return Result::Ok;
    if (ec == std::errc::invalid_argument) return Result::InvalidArg;
    if (ec == std::errc::not_enough_memory) return Result::OutOfMemory;
    return HResultFromSystemError(ec.value());
}

// Dialog results: what DoModal returns for the two standard buttons.
namespace DialogResult {
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
}  // namespace DialogResult

}  // namespace qv
