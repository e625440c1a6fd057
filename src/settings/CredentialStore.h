#pragma once

#include <string>

#include "util/ResultCodes.h"

// Remembered credentials, sealed for this user only (platform/ProtectedStore.h): a value
// copied to another account or altered does not open.

// 0; otherwise why the value could not be sealed or written (the store is left whole).
[[nodiscard]] qv::HResult StoreProtectedString(const std::string& name, const std::string& text);

// What the user is told when remembering the login failed with `hr`.
std::string CredentialSaveFailureText(qv::HResult hr);

// 0 with the text; qv::Result::Fail when the value is missing or larger than 4098 bytes; a
// system error code when it does not open (out is then unchanged).
qv::HResult LoadProtectedString(const std::string& name, std::string& out);
