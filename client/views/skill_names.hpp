#pragma once
// Skills found by the names scripts and debug settings write.
#include <cstdint>
#include <string_view>
#include <utility>

namespace zun {

// (skill id, n) for a name: trimmed, lower-cased, spaces and "-" as "_", compared with each skill's name
// lower-cased with spaces as "_", in id order; id 255 when none matches.
std::pair<uint8_t, uint8_t> skill_id_by_name(std::string_view name, uint8_t n);

}  // namespace zun
