#pragma once

#include <string>
#include <system_error>

// Small secrets (the remembered login) kept for this user only: sealed with a key that
// only this user's account can use (a 0600 key file and libsodium here, DPAPI on
// Windows), stored by name (a 0600 file here, REG_BINARY values under
// HKEY_CURRENT_USER\Software\QuorviaApp\iQuorvia on Windows).
namespace qv::platform {

// The most bytes a sealed value may have to be read back.
inline constexpr std::size_t kMaxSealedValueBytes = 4098;

// Seals `text` (with its terminating NUL, so an empty text still has a value) under
// `name`. A name that is empty or holds "=", CR or LF is refused (invalid_argument).
std::error_code StoreProtectedValue(const std::string& name, const std::string& text);

// Reads and opens the value: `out` is its text up to the first NUL. A value that is
// missing or too large to read gives std::errc::no_such_file_or_directory; one that does
// not open (altered, or sealed for another user) gives the system's reason; `out` is then
// unchanged.
std::error_code LoadProtectedValue(const std::string& name, std::string& out);

// Where the values live, for the user's messages: a file path or a registry key.
std::string ProtectedStoreLocation();

}  // namespace qv::platform
