/*
 * Stores and loads named text values, sealed with the Windows data protection API, as binary
 * values under a key of the current user. Storing appends a NUL, seals the bytes with
 * CryptProtectData and writes the sealed blob. Loading reads at most kMaxSealedValueBytes, unseals
 * them and keeps the text up to its first NUL. Intermediate plaintext copies and sealed blobs are
 * zeroed before release.
 */
#include "platform/ProtectedStore.h"

#include "platform/win/RegistryKey.h"
#include "platform/win/WinText.h"

#include <wincrypt.h>

namespace qv::platform {

namespace {

constexpr const wchar_t* kStoreKey = L"Software\\QuorviaApp\\iQuorvia";

// Memory that CryptProtectData hands out, freed when it goes.
struct CLocalBlob {
    DATA_BLOB blob{};
    // The blob is zeroed before LocalFree, whether it holds sealed or unsealed bytes.
    ~CLocalBlob() {
        if (blob.pbData) {
            ::SecureZeroMemory(blob.pbData, blob.cbData);
            ::LocalFree(blob.pbData);
        }
    }
};

bool IsValidName(const std::string& name) {
    return !name.empty() && name.find_first_of("=\r\n") == std::string::npos;
}

}  // namespace

std::string ProtectedStoreLocation() { return "HKEY_CURRENT_USER\\Software\\QuorviaApp\\iQuorvia"; }

std::error_code StoreProtectedValue(const std::string& name, const std::string& text) {
    if (!IsValidName(name)) return std::make_error_code(std::errc::invalid_argument);
    // The text with its terminating NUL, so an empty text still has a value.
    std::string plain = text;
    plain += '\0';
    // A text "ab" is sealed as the three bytes 'a', 'b', 0.
    DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(plain.data())};
    CLocalBlob sealed;
    // CRYPTPROTECT_UI_FORBIDDEN makes a call that would need a prompt fail instead of showing one.
    const bool ok =
        ::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed.blob);
    ::SecureZeroMemory(plain.data(), plain.size());
    if (!ok) return win::LastError();
    win::CRegistryKey key;
    if (const auto ec = key.Create(HKEY_CURRENT_USER, kStoreKey)) return ec;
    return key.WriteBinary(win::Widen(name).c_str(), sealed.blob.pbData, sealed.blob.cbData);
}

std::error_code LoadProtectedValue(const std::string& name, std::string& out) {
    win::CRegistryKey key;
    // Any failure to open the key, not only an absent key, is reported as
    // no_such_file_or_directory.
    if (key.Open(HKEY_CURRENT_USER, kStoreKey))
        return std::make_error_code(std::errc::no_such_file_or_directory);
    std::string bytes;
    // A value that is absent or larger than the limit comes back from ReadBytes as
    // no_such_file_or_directory.
    if (const auto ec = key.ReadBytes(win::Widen(name).c_str(), kMaxSealedValueBytes, bytes)) return ec;
    DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
    CLocalBlob plain;
    if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                              &plain.blob))
        return win::LastError();
    const char* p = reinterpret_cast<const char*>(plain.blob.pbData);
    std::string text(p, plain.blob.cbData);
    // Cutting at the first NUL drops the terminator added when storing; a text that itself held a
    // NUL is returned only up to it.
    out = text.substr(0, text.find('\0'));
    ::SecureZeroMemory(text.data(), text.size());
    return {};
}

}  // namespace qv::platform
