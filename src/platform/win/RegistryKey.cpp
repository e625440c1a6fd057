/*
 * Wraps one registry key handle. Create and Open close any key already held and leave the handle
 * null on failure, so reads then give nothing and the destructor closes only a key that opened.
 * Reads cap the data at a byte count the caller gives and treat values that do not fit as absent.
 * Writes store text with its terminating NUL, or raw bytes as given. Failures come back as system
 * error codes made from the registry status.
 */
#include "platform/win/RegistryKey.h"

#include "platform/win/WinText.h"

namespace qv::platform::win {

CRegistryKey::~CRegistryKey() {
    if (m_key) ::RegCloseKey(m_key);
}

// RegCreateKeyExW opens the key when it already exists, so Create also serves as open-or-create.
std::error_code CRegistryKey::Create(HKEY parent, const std::wstring& path, REGSAM access) {
    if (m_key) ::RegCloseKey(m_key);
    m_key = nullptr;
    const LSTATUS rc = ::RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                         nullptr, &m_key, nullptr);
    if (rc != ERROR_SUCCESS) m_key = nullptr;
    return rc == ERROR_SUCCESS ? std::error_code() : SystemError(static_cast<unsigned long>(rc));
}

std::error_code CRegistryKey::Open(HKEY parent, const std::wstring& path, REGSAM access) {
    if (m_key) ::RegCloseKey(m_key);
    m_key = nullptr;
    const LSTATUS rc = ::RegOpenKeyExW(parent, path.c_str(), 0, access, &m_key);
    if (rc != ERROR_SUCCESS) m_key = nullptr;
    return rc == ERROR_SUCCESS ? std::error_code() : SystemError(static_cast<unsigned long>(rc));
}

std::optional<std::wstring> CRegistryKey::ReadText(const wchar_t* name, std::size_t maxBytes) const {
    if (!m_key) return std::nullopt;
    // One character beyond maxBytes keeps a NUL after the data even when the value fills the
    // limit: with maxBytes 500 the buffer holds 251 characters, while the query writes at most 500
    // bytes.
    std::wstring buffer(maxBytes / sizeof(wchar_t) + 1, L'\0');
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(maxBytes);
    // A value larger than maxBytes fails with ERROR_MORE_DATA and yields nullopt, as does a value
    // that is not text.
    if (::RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    // size is in bytes; an odd count loses its last byte when divided.
    buffer.resize(size / sizeof(wchar_t));
    // A stored text may or may not carry its terminating NUL.
    if (const auto nul = buffer.find(L'\0'); nul != std::wstring::npos) buffer.resize(nul);
    return buffer;
}

std::error_code CRegistryKey::WriteText(const wchar_t* name, const std::wstring& value) {
    // The count includes the terminating NUL, so "abc" is written as 8 bytes.
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    const LSTATUS rc =
        ::RegSetValueExW(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
    return rc == ERROR_SUCCESS ? std::error_code() : SystemError(static_cast<unsigned long>(rc));
}

std::error_code CRegistryKey::ReadBytes(const wchar_t* name, std::size_t maxBytes, std::string& out) const {
    std::string buffer(maxBytes, '\0');
    DWORD size = static_cast<DWORD>(maxBytes);
    const LSTATUS rc =
        ::RegQueryValueExW(m_key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_MORE_DATA)
        return std::make_error_code(std::errc::no_such_file_or_directory);
    if (rc != ERROR_SUCCESS) return SystemError(static_cast<unsigned long>(rc));
    // size now holds the bytes actually stored, which may be fewer than maxBytes.
    buffer.resize(size);
    out = std::move(buffer);
    return {};
}

std::error_code CRegistryKey::WriteBinary(const wchar_t* name, const void* data, std::size_t size) {
    const LSTATUS rc = ::RegSetValueExW(m_key, name, 0, REG_BINARY, static_cast<const BYTE*>(data),
                                        static_cast<DWORD>(size));
    return rc == ERROR_SUCCESS ? std::error_code() : SystemError(static_cast<unsigned long>(rc));
}

}  // namespace qv::platform::win
