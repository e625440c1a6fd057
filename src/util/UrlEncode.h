#pragma once

#include <string>

// Letters and digits stay; every other byte becomes "%XX" with upper-case hex digits.
std::string UrlEncode(const std::string& text);
