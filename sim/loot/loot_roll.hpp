#pragma once
// What a killed monster leaves for one player: a pure function of the seed and the kill's keys, so every
// peer rolls the same loot without touching the world's stream.
#include <cstdint>
#include <optional>

#include "sim/items/item.hpp"

namespace zun {

// Source kinds of a kill; the source becomes the item's origin.
inline constexpr uint8_t kSourceCount = 4;

struct LootDrop {
  uint32_t gold = 0;
  std::optional<Item> item{};
  friend constexpr bool operator==(const LootDrop&, const LootDrop&) = default;
};

// The kill's loot source: 3 for an elite or a mob of a group of kind 2, else by mob kind 1..9.
uint8_t loot_source(uint8_t mob_kind, bool elite_or_group2);

// Item chance per million after the dry-kill term, the cap and the bonus.
int64_t mob_item_chance(uint8_t source, uint32_t depth, uint16_t dry_kills, int32_t bonus);

// keys: the floor number, the tick (open field) or the stock counter, the mob row, the player slot.
LootDrop roll_mob_loot(uint64_t seed, uint64_t key1, uint64_t key2, uint64_t key3, uint64_t key4, uint8_t source,
                       uint32_t depth, uint16_t dry_kills, int32_t bonus);

}  // namespace zun
