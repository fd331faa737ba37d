#include "client/views/skill_names.hpp"

#include <array>
#include <string>

#include "sim/class/class_tables.hpp"

namespace zun {

namespace {

bool space_char(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Lower case as far as matching a skill name can tell: every skill name is ASCII, so only ASCII letters and
// the one other character whose lower case is ASCII (the Kelvin sign, U+212A, lower-cased to "k") matter;
// every other character stays as it is and cannot match.
std::string fold(std::string_view s, bool dash_too) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x84 &&
        static_cast<unsigned char>(s[i + 2]) == 0xAA) {
      out += 'k';
      i += 2;
    } else if (c >= 'A' && c <= 'Z') {
      out += char(c - 'A' + 'a');
    } else if (c == ' ' || (dash_too && c == '-')) {
      out += '_';
    } else {
      out += char(c);
    }
  }
  return out;
}

}  // namespace

std::pair<uint8_t, uint8_t> skill_id_by_name(std::string_view name, uint8_t n) {
  while (!name.empty() && space_char(static_cast<unsigned char>(name.front()))) name.remove_prefix(1);
  while (!name.empty() && space_char(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
  if (name.empty()) return {kNoSkillId, n};
  // The skills' own folded names, made once.
  static const std::array<std::string, kSkillCount> kFolded = [] {
    std::array<std::string, kSkillCount> f;
    for (size_t id = 0; id < f.size(); ++id) f[id] = fold(class_rows::kSkills[id].name, false);
    return f;
  }();
  const std::string key = fold(name, true);
  for (size_t id = 0; id < kFolded.size(); ++id)
    if (kFolded[id] == key) return {uint8_t(id), n};
  return {kNoSkillId, n};
}

}  // namespace zun
