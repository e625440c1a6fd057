#pragma once

#include <optional>
#include <string>
#include <system_error>

#include "platform/win/Win32.h"

namespace qv::platform::win {

// An open registry key, closed when it goes.
class CRegistryKey {
public:
    CRegistryKey() = default;
    ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    std::error_code Create(HKEY parent, const std::wstring& path, REGSAM access = KEY_READ | KEY_WRITE);
    std::error_code Open(HKEY parent, const std::wstring& path, REGSAM access = KEY_READ);
    HKEY Handle() const { return m_key; }

    // A text value (REG_SZ or REG_EXPAND_SZ) of at most `maxBytes`; nothing when absent,
    // of another type or larger.
    std::optional<std::wstring> ReadText(const wchar_t* name, std::size_t maxBytes = 32768) const;
    std::error_code WriteText(const wchar_t* name, const std::wstring& value);
    // Bytes of any type, at most `maxBytes`; errc::no_such_file_or_directory when the
    // value is absent or larger.
    std::error_code ReadBytes(const wchar_t* name, std::size_t maxBytes, std::string& out) const;
    std::error_code WriteBinary(const wchar_t* name, const void* data, std::size_t size);

private:
    HKEY m_key = nullptr;
};

}  // namespace qv::platform::win
