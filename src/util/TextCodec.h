#pragma once

#include <cstddef>
#include <string>

// Inside the program every narrow string is UTF-8. These two keep their historical
// names and contract: input that is not valid UTF-8 (or is empty) gives the empty text.
std::string Utf8ToAnsi(const std::string& utf8);
std::string AnsiToUtf8(const std::string& text);

bool IsValidUtf8(const std::string& text);

// UTF-16/32 text toward the kernel; invalid input gives the empty text.
std::wstring Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const std::wstring& wide);

// The longest prefix of `text` of at most `maxBytes` bytes that does not end inside a
// multi-byte character.
std::string TruncateUtf8(const std::string& text, std::size_t maxBytes);
