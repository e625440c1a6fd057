#pragma once

#include <cstddef>
#include <string>

// Standard base64 with "=" fill; the empty text when the result would exceed 65535 bytes.
std::string Base64Encode(const std::string& bytes);

// The program's own decoder with the stop rules links rely on: a leading "+ " is
// skipped, decoding stops after a "=" group, at NUL or CR, or when fewer than four
// characters remain (those are ignored). False on a bad group or when the output
// would pass `outputLimit` bytes.
bool Base64Decode(const std::string& text, std::size_t outputLimit, std::string& out);
