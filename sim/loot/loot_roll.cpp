/*
 * Turns a kill into gold and perhaps one item, using a generator of its own that is seeded by
 * folding the four keys in turn into a keyed start value. The draws run in a fixed order: gold
 * jackpot, item chance, rarity, item seed; a failed chance ends the roll early. Adding or moving a
 * draw shifts the ones after it and so changes the loot for the same keys.
 */
#include "sim/loot/loot_roll.hpp"

#include <algorithm>
#include <array>

#include "sim/core/check.hpp"
#include "sim/core/fixed.hpp"
#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"

namespace zun {

namespace {

constexpr uint64_t kLootTag = purpose_tag("loot.mob");

constexpr std::array<uint32_t, kSourceCount> kGoldBase = {1, 2, 3, 3};
constexpr std::array<int64_t, kSourceCount> kChanceBase = {4000, 8000, 25000, 120000};
constexpr std::array<int64_t, kSourceCount> kChancePerDepth = {60, 100, 300, 1000};

using Weights = std::array<uint32_t, 5>;  // Common, Magic, Rare, Elite, Legendary

Weights rarity_weights(uint8_t source, uint32_t depth) {
  static constexpr std::array<Weights, 4> kNormal = {{
      {700, 300, 0, 0, 0},
      {700, 270, 30, 0, 0},
      {550, 330, 110, 0, 0},
      {400, 375, 180, 40, 0},
  }};
  static constexpr std::array<Weights, 4> kElite = {{
      {0, 1000, 0, 0, 0},
      {0, 970, 30, 0, 0},
      {0, 880, 110, 10, 0},
      {0, 775, 180, 40, 5},
  }};
  const std::size_t row = depth < 5 ? 0 : depth < 10 ? 1 : depth < 30 ? 2 : 3;
  return source == 3 ? kElite[row] : kNormal[row];
}

}  // namespace

uint8_t loot_source(uint8_t mob_kind, bool elite_or_group2) {
  static constexpr std::array<uint8_t, 9> kByKind = {2, 1, 2, 0, 1, 2, 0, 1, 2};
  if (elite_or_group2) return 3;
  if (mob_kind >= 1 && mob_kind <= 9) return kByKind[mob_kind - 1];
  return 0;
}

// The cap comes before the bonus, so a bonus can lift the chance past 500000; a negative bonus
// counts as zero. Source 0 at depth 10 with 175 dry kills gives 4000 + 600 + 20000 = 24600, and a
// bonus of 50 makes that 36900.
int64_t mob_item_chance(uint8_t source, uint32_t depth, uint16_t dry_kills, int32_t bonus) {
  int64_t c = at(kChanceBase, source) + static_cast<int64_t>(std::min<uint32_t>(depth, 100)) * at(kChancePerDepth, source);
  if (dry_kills > 150) c += 10000 * ((static_cast<int64_t>(dry_kills) - 150) / 10);
  return std::min<int64_t>(c, 500000) * (100 + std::max<int64_t>(bonus, 0)) / 100;
}

LootDrop roll_mob_loot(uint64_t seed, uint64_t key1, uint64_t key2, uint64_t key3, uint64_t key4, uint8_t source,
                       uint32_t depth, uint16_t dry_kills, int32_t bonus) {
  Rng s{fold(fold(fold(fold(keyed(seed, kLootTag), key1), key2), key3), key4)};
  LootDrop out;
  uint64_t gold = depth / 10 + at(kGoldBase, source);
  if (s.next_u64() % 1000000 == 0) gold *= 1000;
  out.gold = sat_u32(gold);

  const int64_t chance = mob_item_chance(source, depth, dry_kills, bonus);
  if (static_cast<int64_t>(s.next_u64() % 1000000) >= chance) return out;

  const Weights wts = rarity_weights(source, depth);
  // The row is summed because not every row reaches 1000: the third normal row gives 990. At depth
  // 5 a normal x of 980 loses 700, then 270, and the remaining 10 is below 30, so the rarity is 2.
  uint64_t total = 0;
  for (uint32_t v : wts) total += v;
  uint64_t x = s.next_u64() % total;
  uint8_t rarity = 0;
  while (rarity < 4 && x >= wts[rarity]) x -= wts[rarity++];

  const uint64_t level = std::clamp<uint64_t>(static_cast<uint64_t>(depth) + (source == 3 ? 2 : 0), 1, 999);
  out.item = Item::make(s.next_u64(), static_cast<uint16_t>(level), rarity, source);
  return out;
}

}  // namespace zun
