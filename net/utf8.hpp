#pragma once
#include <string>
#include <string_view>

namespace zun {

bool is_valid_utf8(std::string_view s);
// Decodes UTF-8, replacing each invalid sequence (its maximal ill-formed part) with U+FFFD.
std::string utf8_lossy(std::string_view s);

}  // namespace zun
