#pragma once
// The per-player class build: bought ranks, learned skills, attributes and what the glyph board adds.
#include <array>
#include <cstdint>

#include "sim/class/class_tables.hpp"

namespace zun {

__extension__ typedef unsigned __int128 u128;

struct ClassBuild {
  std::array<std::array<uint8_t, kGemKinds>, 4> gems{};  // per bar slot; from the board, not saved
  uint64_t learned = 0;                                   // bit s: active skill s learned
  uint32_t floors = 0;                                    // stairs descents made
  std::array<uint8_t, kAttributeCount> attrs{};           // Might, Agility, Vigor, Arcana
  std::array<uint8_t, kAttributeCount> attr_bonus{};      // from the board
  uint16_t earned = 2;                                    // skill points earned in all
  std::array<uint8_t, kSkillCount> ranks{};               // bought ranks
  std::array<uint8_t, kSkillCount> runes{};               // rune form 0..2; from the board
  std::array<uint8_t, kSkillCount> bonus_ranks{};         // from the board
  std::array<uint8_t, kClassCount> class_bonus{};         // Warrior, Rogue, Wizard; from the gear

  // The build of a player who has just joined: all zero but the two free points.
  static constexpr ClassBuild fresh() { return ClassBuild{}; }

  bool has_rank(uint32_t s) const;
  uint8_t effective_rank(uint32_t s) const;
  uint16_t spent_points() const;
  uint16_t points_free() const;
  bool can_rank(uint32_t s) const;
  uint8_t school_points(uint32_t school) const;
  uint8_t keystone() const;
  int32_t keystone_weapon_pct() const;
  u128 rune_pack() const;
  // Attribute total: base plus board bonus, saturating at 255.
  uint8_t attr_total(uint32_t a) const;

  friend bool operator==(const ClassBuild&, const ClassBuild&) = default;
};

// What the glyph board yields for a build (the board's bonus record and skill list).
struct BoardYield {
  std::array<std::array<uint8_t, kGemKinds>, 4> gems{};
  std::array<uint8_t, kAttributeCount> attr_bonus{};
  std::array<uint8_t, kSkillCount> bonus_ranks{};
  std::array<uint8_t, 8> skills{kNoSkillId, kNoSkillId, kNoSkillId, kNoSkillId, kNoSkillId, kNoSkillId, kNoSkillId, kNoSkillId};  // bar 0..3, links
};

// Rune form of a bar slot from its gem counts: 0 without rune gems, 2 when Rune II outnumbers Rune I, else 1.
uint8_t slot_rune_form(const std::array<uint8_t, kGemKinds>& gems);

// Folds the board's yield into the build: gems, attribute bonuses, bonus ranks and rune forms.
void apply_board_yield(ClassBuild& b, const BoardYield& y);

}  // namespace zun
