/*
 * Filters spans of skill ids into short lists that keep input order and duplicates. The three
 * class lists share one resumable walk: a factory fixes the kind and the spans, next() returns one
 * passing id per call, and drain() runs it to the end to fill a vector. The sequence stores spans,
 * not copies, so the id arrays behind them must outlive it. The other functions are single-pass
 * filters over one span.
 */
#include "sim/class/skill_lists.hpp"

#include "sim/class/class_tables.hpp"
#include "sim/core/check.hpp"

namespace zun {

namespace {

bool keeps(ClassSkillKind k, uint8_t s) {
  switch (k) {
    case ClassSkillKind::Valid:
      return is_active(s);
    case ClassSkillKind::Other:
      return s < 42 && !is_active(s);
    case ClassSkillKind::High:
      return s >= 42;
  }
  // Reached only by a value outside the enum; such a kind keeps nothing.
  return false;
}

std::vector<uint8_t> drain(ClassSkillSeq seq) {
  std::vector<uint8_t> out;
  while (auto s = seq.next()) out.push_back(*s);
  return out;
}

}  // namespace

// The positions are members, so each call resumes just after the id it last returned. An id
// present both in the leading list and in a school comes out twice. After the end, further calls
// keep returning nullopt.
std::optional<uint8_t> ClassSkillSeq::next() {
  if (kind == ClassSkillKind::Valid) {
    while (lead_pos < leading.size()) {
      const uint8_t s = leading[lead_pos++];
      if (is_active(s)) return s;
    }
  }
  while (school_pos < schools.size()) {
    const SchoolRow& row = at(kSchools, schools[school_pos]);
    while (skill_pos < row.skill_count) {
      const uint8_t s = row.skills[skill_pos++];
      if (keeps(kind, s)) return s;
    }
    ++school_pos;
    // Each school's row is read from its start; without this reset the next school would lose its
    // first ids.
    skill_pos = 0;
  }
  return std::nullopt;
}

ClassSkillSeq class_valid_skill_seq(std::span<const uint8_t> leading, std::span<const uint8_t> schools) {
  return {ClassSkillKind::Valid, leading, schools};
}
ClassSkillSeq class_other_skill_seq(std::span<const uint8_t> schools) {
  return {ClassSkillKind::Other, {}, schools};
}
ClassSkillSeq class_high_skill_seq(std::span<const uint8_t> schools) {
  return {ClassSkillKind::High, {}, schools};
}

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
  return drain(class_valid_skill_seq(leading, schools));
}

std::vector<uint8_t> class_other_skill_ids(std::span<const uint8_t> schools) { return drain(class_other_skill_seq(schools)); }

std::vector<uint8_t> class_high_skill_ids(std::span<const uint8_t> schools) { return drain(class_high_skill_seq(schools)); }

std::vector<uint8_t> skill_ids_in_both_masks(std::span<const uint8_t> ids) {
  std::vector<uint8_t> out;
  for (uint8_t s : ids)
    if (is_active(s) && is_first_tier(s)) out.push_back(s);
  return out;
}

}  // namespace zun
