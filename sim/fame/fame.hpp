#pragma once
// Fame: a player's lasting renown. Points only grow (saturating, capped); the rank they give decides which
// rarities a player may wear and adds glyph places.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "sim/items/item.hpp"

namespace zun {

inline constexpr uint32_t kFameCap = 10'000'000;
inline constexpr uint8_t kFameRankCount = 10;
inline constexpr uint8_t kMaxFameRank = 9;

struct FameRankRow {
  uint32_t threshold = 0;  // least points of the rank
  std::string_view name;
};

inline constexpr std::array<FameRankRow, kFameRankCount> kFameRanks = {{
    {0, "Unknown"},
    {100, "Noticed"},
    {300, "Known"},
    {700, "Respected"},
    {1400, "Renowned"},
    {2500, "Famed"},
    {4000, "Celebrated"},
    {6000, "Heroic"},
    {8500, "Storied"},
    {12000, "Fabled"},
}};

// Grant reasons, carried in the fame-gain event.
inline constexpr uint8_t kFameReasonFloor = 0;
inline constexpr uint8_t kFameReasonQuest = 1;
inline constexpr uint8_t kFameReasonBoss = 2;

// Unlock codes of the rank event.
inline constexpr int32_t kFameUnlockElite = 3;
inline constexpr int32_t kFameUnlockLegendary = 4;
inline constexpr int32_t kFameUnlockNone = -1;

constexpr uint8_t fame_rank(uint32_t points) {
  uint8_t rank = 0;
  for (uint8_t r = 1; r < kFameRankCount; ++r) rank = points >= kFameRanks[r].threshold ? r : rank;
  return rank;
}

struct FameSpan {
  uint32_t low = 0;
  std::optional<uint32_t> high;  // none for the top rank
};

// The fame view's bounds of a rank (ranks above 9 read as 9).
constexpr FameSpan fame_rank_span(uint8_t rank) {
  const uint8_t r = rank > kMaxFameRank ? kMaxFameRank : rank;
  FameSpan s;
  s.low = kFameRanks[r].threshold;
  if (r < kMaxFameRank) s.high = kFameRanks[r + 1].threshold;
  return s;
}

// Points after a grant: the sum saturates at 2^32 - 1, then the cap applies.
constexpr uint32_t fame_after_grant(uint32_t points, uint32_t amount) {
  const uint64_t sum = static_cast<uint64_t>(points) + amount;
  const uint32_t sat = sum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sum);
  return sat > kFameCap ? kFameCap : sat;
}

// What a rank change opened: Legendary wins over Elite when one grant crosses both steps.
constexpr int32_t fame_unlock_code(uint8_t old_rank, uint8_t new_rank) {
  if (old_rank < 4 && new_rank >= 4) return kFameUnlockLegendary;
  if (old_rank <= 1 && new_rank >= 2) return kFameUnlockElite;
  return kFameUnlockNone;
}

// Fame rank needed to wear an item of this rarity; a relic counts 0.
constexpr uint8_t wear_rank(uint8_t rarity) {
  const uint8_t w = rarity < kRarityCount ? kRarityTable[rarity].wear_rank : kNoWearRank;
  return w == kNoWearRank ? 0 : w;
}
constexpr uint8_t wear_rank(const Item& it) { return wear_rank(it.rarity); }

// Whether a player of this fame rank may wear the item (relics always).
constexpr bool can_wear(uint8_t rank, const Item& it) {
  return it.rarity >= kRarityRelic || rank >= wear_rank(it.rarity);
}

// The larger of `start` and the wear ranks of every item in the lists and occupied equipment slots. An
// absent group is an empty span.
uint8_t required_fame_rank(uint8_t start, std::span<const Item> first, std::span<const Item> second,
                           std::span<const std::optional<Item>> equipment);

// Reason-0 amount: the sum over the newly reached floors i (deepest + 1 .. reached) of min(i, 200) + 5,
// saturating; 0 when nothing new was reached.
uint32_t floor_fame(uint32_t deepest, uint32_t reached);

// Reason-2 amount for the boss of floor f: 5 * min(f, 200) + 50 in boss mode 2 (the great boss), half of
// it in boss mode 1, 0 otherwise.
uint32_t boss_fame(uint32_t floor, uint8_t boss_mode);

}  // namespace zun
