#pragma once
// Retirement: a deep character's blob becomes the blob of its heir, who starts afresh with one heirloom,
// the pet, fame and quests, the loot filter and one more generation of heir perks.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/items/item.hpp"

namespace zun {

inline constexpr uint32_t kRetireDepth = 25;  // both the deepest floor and the boss depth must reach it
inline constexpr uint8_t kPerkLevelCap = 5;
inline constexpr uint8_t kHeirRankCap = 8;
inline constexpr uint8_t kPerkTierCap = 3;

// Why a retirement was refused.
enum RebirthError : uint8_t {
  REBIRTH_NOT_A_BLOB = 0,
  REBIRTH_SHALLOW = 1,
  REBIRTH_UNSOUND = 2,  // a lost section or no valid seal
  REBIRTH_BAD_ITEM = 3,
  REBIRTH_BAD_PERKS = 4,
  REBIRTH_TOO_LARGE = 5,  // the heir's blob would exceed the blob size limit
};

struct Rebirth {
  std::vector<uint8_t> blob;  // the heir, sealed; empty on a refusal
  std::optional<RebirthError> error;
  bool ok() const { return !error; }
};

// Perk levels one retirement grants from the deepest floor: 1 for 25..39, 2 for 40..54, 3 from 55 on;
// 0 above no retirement depth.
constexpr uint8_t perk_tier(uint32_t deepest) {
  if (deepest < kRetireDepth) return 0;
  const uint32_t t = 1 + (deepest - kRetireDepth) / 15;
  return static_cast<uint8_t>(t < kPerkTierCap ? t : kPerkTierCap);
}

struct SavedCharacter;

// Why a decoded, repaired character may not retire (unsound before shallow), or nothing when it may.
std::optional<RebirthError> retire_refusal(const SavedCharacter& c);

// The kept item as the heir receives it: base fixed, marked favourite, heir rank one higher (at most 8).
Item make_heirloom(const Item& kept);

// `location` 0 bag, 1 stash, 2 or more worn; `index` the list position or the slot; byte k of
// `chosen_levels` the levels added to perk k.
Rebirth rebirth_character(std::span<const uint8_t> blob, uint8_t location, uint32_t index,
                          uint64_t chosen_levels);

}  // namespace zun
