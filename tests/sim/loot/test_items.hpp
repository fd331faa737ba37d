#pragma once
// Items for tests: fixed bases through the forced base, and seed searches for items of a given shape.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/items/item.hpp"

namespace zun::testing {

inline Item with_base(uint8_t row, uint16_t level, uint8_t rarity, uint64_t seed = 1) {
  Item it = Item::make(seed, level, rarity, 0);
  it.forced_base = static_cast<uint8_t>(row + 1);
  return it;
}

// The first item of base `row` whose expansion has `affixes` affix lines.
inline Item with_affixes(uint8_t row, uint16_t level, uint8_t rarity, uint8_t affixes) {
  for (uint64_t seed = 0; seed < 200000; ++seed) {
    const Item it = with_base(row, level, rarity, seed);
    if (it.expand().affix_count == affixes) return it;
  }
  ADD_FAILURE() << "no item of base " << int(row) << " with " << int(affixes) << " affixes";
  return with_base(row, level, rarity);
}

// Base rows used by the tests.
inline constexpr uint8_t kShortSword = 0;
inline constexpr uint8_t kLeatherCap = 5;
inline constexpr uint8_t kLeatherTunic = 6;
inline constexpr uint8_t kLeatherBoots = 8;
inline constexpr uint8_t kRubyRing = 17;
inline constexpr uint8_t kSapphireRing = 18;
inline constexpr uint8_t kStarflowerAmulet = 21;
inline constexpr uint8_t kIronHelm = 31;
inline constexpr uint8_t kStormglass = 66;

}  // namespace zun::testing
