#pragma once

#include <string>

namespace qv::platform::xdg {

// Quotes one argument for a desktop entry's Exec key: inside double quotes, `"`, `` ` ``,
// `$` and `\` are escaped with a backslash, then the string-value escape doubles every
// backslash, and every "%" becomes "%%".
std::string QuoteExecArgument(const std::string& arg);

// Reads the value of `key` in the [Desktop Entry] group of a desktop file's text.
bool ReadDesktopEntryValue(const std::string& text, const std::string& key, std::string& value);

}  // namespace qv::platform::xdg
