#pragma once

#include <filesystem>
#include <string>

// Our paths are UTF-8 text; std::filesystem would read a narrow string in the system's
// code page on Windows, so every conversion goes through these two.
std::filesystem::path Utf8Path(const std::string& utf8);
std::string PathUtf8(const std::filesystem::path& path);
