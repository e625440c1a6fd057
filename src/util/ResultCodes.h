#pragma once

#include <cstdint>
#include <system_error>

// Result codes in the Windows HRESULT shape, so that callers compare against the
// same values everywhere: 0 success, negative failure.
using HRESULT = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

// A system error number (errno or a library's own code) folded into the failure range,
// as Windows does for its own system errors.
constexpr HRESULT HResultFromSystemError(int err) {
    return err == 0 ? S_OK : static_cast<HRESULT>(0x80070000u | (static_cast<std::uint32_t>(err) & 0xFFFFu));
}

constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool Failed(HRESULT hr) { return hr < 0; }

// The system error number (errno) behind a failure result; 0 when there is none. The two
// Windows codes that share the system-error range map to their POSIX counterparts.
constexpr int SystemErrorFromHResult(HRESULT hr) {
    if (hr == E_INVALIDARG) return 22;   // EINVAL
    if (hr == E_OUTOFMEMORY) return 12;  // ENOMEM
    return (static_cast<std::uint32_t>(hr) & 0xFFFF0000u) == 0x80070000u ? static_cast<int>(hr & 0xFFFF) : 0;
}

// The result code of an error reported by the platform layer: its system error, with
// the two that have codes of their own.
inline HRESULT HResultFromError(const std::error_code& ec) {
    if (!ec) return S_OK;
    if (ec == std::errc::invalid_argument) return E_INVALIDARG;
    if (ec == std::errc::not_enough_memory) return E_OUTOFMEMORY;
    return HResultFromSystemError(ec.value());
}

// Dialog results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
