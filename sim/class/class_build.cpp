/*
 * Answers questions about a player's class build from its bought ranks, board bonuses and gear
 * bonuses. apply_board_yield replaces the board's share, and the other methods derive ranks,
 * points, keystone and rune data from the stored arrays on each call.
 */
#include "sim/class/class_build.hpp"

#include "sim/core/check.hpp"

namespace zun {

uint8_t class_of_skill(uint32_t s) { return at(kSchools, at(kSkills, s).school).class_id; }

const RuneRow* rune_row(uint32_t s) {
  for (const RuneRow& r : kRunes)
    if (r.skill == s) return &r;
  return nullptr;
}

namespace {
constexpr uint8_t sat_add_u8(uint32_t a, uint32_t b) { return a + b > 255 ? 255 : static_cast<uint8_t>(a + b); }
}  // namespace

bool ClassBuild::has_rank(uint32_t s) const { return at(ranks, s) != 0 || at(bonus_ranks, s) != 0; }

uint8_t ClassBuild::effective_rank(uint32_t s) const {
  const uint8_t r = sat_add_u8(at(ranks, s), at(bonus_ranks, s));
  // Class bonuses raise a skill that already has a rank but cannot grant one. Ranks 3 bought, 1
  // from the board and 2 from the class give 6, past the purchase cap of 5.
  if (r == 0) return 0;
  if (is_keystone(s)) return 1;
  return sat_add_u8(r, at(class_bonus, class_of_skill(s) - 1u));
}

uint16_t ClassBuild::spent_points() const {
  uint32_t sum = 0;
  for (uint8_t r : ranks) sum += r;  // at most 51 * 255, fits
  return static_cast<uint16_t>(sum);
}

uint16_t ClassBuild::points_free() const {
  const uint16_t spent = spent_points();
  return spent > earned ? 0 : static_cast<uint16_t>(earned - spent);
}

bool ClassBuild::can_rank(uint32_t s) const {
  // is_active comes first and bounds s before ranks is indexed.
  return is_active(s) && spent_points() < earned && ranks[s] < rank_cap(s);
}

uint8_t ClassBuild::school_points(uint32_t school) const {
  const SchoolRow& row = at(kSchools, school);
  uint8_t sum = 0;
  // Stops at skill_count, because the padding id 255 would index past ranks.
  for (uint8_t i = 0; i < row.skill_count; ++i) sum = static_cast<uint8_t>(sum + ranks[row.skills[i]]);
  return sum;
}

uint8_t ClassBuild::keystone() const {
  // With several keystones the lowest id wins.
  for (uint32_t s = 42; s < kSkillCount; ++s)
    if (has_rank(s)) return static_cast<uint8_t>(s);
  return kNoSkillId;
}

int32_t ClassBuild::keystone_weapon_pct() const {
  switch (keystone()) {
    case kJuggernaut: return 40;
    case kMinefield: return -40;
    case kPandemic: return -30;
    case kLich: return -50;
    default: return 0;
  }
}

u128 ClassBuild::rune_pack() const {
  u128 pack = 0;
  // Two bits for each of 51 skills need 102 bits, hence the 128-bit type; form 2 on skill 4 adds 2
  // << 8 = 512.
  for (uint32_t s = 0; s < kSkillCount; ++s) pack |= static_cast<u128>(runes[s] & 3u) << (2 * s);
  return pack;
}

uint8_t ClassBuild::attr_total(uint32_t a) const { return sat_add_u8(at(attrs, a), at(attr_bonus, a)); }

uint8_t slot_rune_form(const std::array<uint8_t, kGemKinds>& gems) {
  const uint8_t r1 = gems[kGemRune1], r2 = gems[kGemRune2];
  if (r1 == 0 && r2 == 0) return 0;
  return r2 > r1 ? 2 : 1;
}

void apply_board_yield(ClassBuild& b, const BoardYield& y) {
  b.gems = y.gems;
  b.attr_bonus = y.attr_bonus;
  b.bonus_ranks = y.bonus_ranks;
  // Clears the forms of skills that have left the bar. The fields are overwritten, not added to,
  // so folding again does not stack.
  b.runes.fill(0);
  for (uint32_t j = 0; j < 4; ++j) {
    const uint8_t s = y.skills[j];
    if (is_active(s)) b.runes[s] = slot_rune_form(y.gems[j]);  // a later slot wins
  }
}

}  // namespace zun
