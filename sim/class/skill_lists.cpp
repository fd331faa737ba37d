#include "sim/class/skill_lists.hpp"

#include "sim/class/class_tables.hpp"
#include "sim/core/check.hpp"

namespace zun {

namespace {
template <typename Keep>
void append_school_skills(std::vector<uint8_t>& out, std::span<const uint8_t> schools, Keep keep) {
  for (uint8_t school : schools) {
    const SchoolRow& row = at(kSchools, school);
    for (uint8_t i = 0; i < row.skill_count; ++i)
      if (keep(row.skills[i])) out.push_back(row.skills[i]);
  }
}
}  // namespace

std::vector<uint8_t> skill_indices_of_ids(std::span<const uint8_t> ids) {
  std::vector<uint8_t> out;
  for (uint8_t s : ids)
    if (s < kSkillCount) out.push_back(s);
  return out;
}

std::vector<uint8_t> skill_ids_excluding(std::span<const uint8_t> ids, const std::array<uint8_t, 4>& four) {
  std::vector<uint8_t> out;
  for (uint8_t s : ids)
    if (s != four[0] && s != four[1] && s != four[2] && s != four[3]) out.push_back(s);
  return out;
}

std::vector<uint8_t> class_valid_skill_ids(std::span<const uint8_t> leading, std::span<const uint8_t> schools) {
  std::vector<uint8_t> out;
  for (uint8_t s : leading)
    if (is_active(s)) out.push_back(s);
  append_school_skills(out, schools, [](uint8_t s) { return is_active(s); });
  return out;
}

std::vector<uint8_t> class_other_skill_ids(std::span<const uint8_t> schools) {
  std::vector<uint8_t> out;
  append_school_skills(out, schools, [](uint8_t s) { return s < 42 && !is_active(s); });
  return out;
}

std::vector<uint8_t> class_high_skill_ids(std::span<const uint8_t> schools) {
  std::vector<uint8_t> out;
  append_school_skills(out, schools, [](uint8_t s) { return s >= 42; });
  return out;
}

std::vector<uint8_t> skill_ids_in_both_masks(std::span<const uint8_t> ids) {
  std::vector<uint8_t> out;
  for (uint8_t s : ids)
    if (is_active(s) && is_first_tier(s)) out.push_back(s);
  return out;
}

}  // namespace zun
