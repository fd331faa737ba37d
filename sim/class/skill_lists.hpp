#pragma once
// Short lists of skill ids built from the class tables, each keeping the order of its input.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zun {

// Ids below 51, as their skill-table index (the same number).
std::vector<uint8_t> skill_indices_of_ids(std::span<const uint8_t> ids);
// The ids equal to none of the four.
std::vector<uint8_t> skill_ids_excluding(std::span<const uint8_t> ids, const std::array<uint8_t, 4>& four);
// The active ids of the leading list, then of each school's skill list in order.
std::vector<uint8_t> class_valid_skill_ids(std::span<const uint8_t> leading, std::span<const uint8_t> schools);
// The passives (ids below 42 that are not active), school by school.
std::vector<uint8_t> class_other_skill_ids(std::span<const uint8_t> schools);
// The keystones (ids 42 and above), school by school.
std::vector<uint8_t> class_high_skill_ids(std::span<const uint8_t> schools);
// The three class lists as lazy sequences yielding one id at a time in the same order, for callers that
// need only the first few.
enum class ClassSkillKind : uint8_t { Valid, Other, High };
struct ClassSkillSeq {
  ClassSkillKind kind = ClassSkillKind::Valid;
  std::span<const uint8_t> leading;  // only read for Valid
  std::span<const uint8_t> schools;
  size_t lead_pos = 0;
  size_t school_pos = 0;
  size_t skill_pos = 0;
  std::optional<uint8_t> next();
};
ClassSkillSeq class_valid_skill_seq(std::span<const uint8_t> leading, std::span<const uint8_t> schools);
ClassSkillSeq class_other_skill_seq(std::span<const uint8_t> schools);
ClassSkillSeq class_high_skill_seq(std::span<const uint8_t> schools);

// The ids that are both active and first-tier.
std::vector<uint8_t> skill_ids_in_both_masks(std::span<const uint8_t> ids);

}  // namespace zun
