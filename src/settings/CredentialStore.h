#pragma once

#include <string>

#include "util/ResultCodes.h"

// Remembered credentials, sealed per user: each value is encrypted and authenticated
// with a random key that only this user can read (0600 files under the user's config
// folder). A value copied to another account or altered does not open.

// 0; otherwise why the value could not be sealed or written (the store is left whole).
[[nodiscard]] HRESULT StoreProtectedString(const std::string& name, const std::string& text);

// What the user is told when remembering the login failed with `hr`.
std::string CredentialSaveFailureText(HRESULT hr);

// 0 with the text; E_FAIL when the value is missing or larger than 4098 bytes; a
// system error code when it does not open (out is then unchanged).
HRESULT LoadProtectedString(const std::string& name, std::string& out);

// Where the store and its key live (for tests and diagnostics).
std::string CredentialStorePath();
std::string CredentialKeyPath();
