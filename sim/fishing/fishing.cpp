/*
 * Holds the rules of fishing that need no world: what a cast brings up, how long the bite takes,
 * what a catch is called and which water tile a player faces. Catch and wait are each rolled from
 * the seed, the cast tick and the player under separate tags, so both can be worked out again from
 * the cast alone.
 */
#include "sim/fishing/fishing.hpp"

#include <algorithm>

#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"
#include "sim/floor/town.hpp"

namespace zun {

namespace {

constexpr uint64_t kCatchTag = purpose_tag("fishing.catch");
constexpr uint64_t kBiteTag = purpose_tag("fishing.bite");

// Upper ends (exclusive, per mille) of the catch rarities and of the fish rows.
constexpr std::array<uint32_t, 4> kCatchRarityEnds = {620, 920, 990, 1000};
// Running sums of the weights in kFishTable; a changed weight or row must be carried over here.
constexpr std::array<uint32_t, 8> kFishEnds = {300, 540, 720, 840, 920, 970, 995, 1000};

Catch marker(uint8_t row, uint8_t fav) {
  Catch c = Item::make(row, 0, 0, 0);
  c.fav = fav;
  return c;
}

}  // namespace

CatchRoll roll_catch(uint64_t seed, uint32_t cast_tick, uint64_t p, uint32_t level, int32_t bonus) {
  Rng s{fold(fold(keyed(seed, kCatchTag), cast_tick), p)};
  const uint64_t u = s.next_u64() % 1000000;
  const uint64_t w = s.next_u64();
  // Chance of a real item in millionths: 50000 (5 percent) plus 500 per point of luck, so luck 100
  // gives 10 percent. Junk takes the next 14 percent and fish the rest, so luck squeezes out fish
  // first; from 1620 on none are left.
  const int64_t chance = (static_cast<int64_t>(std::max(bonus, 0)) * 50000 + 5000000) / 100;
  CatchRoll out;
  if (static_cast<int64_t>(u) < chance) {
    // A roll of 950 passes the ends 620 and 920 and stops at rarity 2. The last end, 1000, is
    // above any roll and so ends the search.
    const uint32_t r = static_cast<uint32_t>(w % 1000);
    uint8_t rarity = 0;
    while (r >= kCatchRarityEnds[rarity]) ++rarity;
    const uint16_t lvl = static_cast<uint16_t>(std::clamp<uint32_t>(level, 1, 999));
    out.what = Item::make(s.next_u64(), lvl, rarity, kOriginFished);
    return out;
  }
  if (static_cast<int64_t>(u) < chance + 140000) {
    const uint8_t row = static_cast<uint8_t>(w % kJunkTable.size());
    out.what = marker(row, kFavJunk);
    out.gold = kJunkTable[row].value;
    return out;
  }
  const uint32_t f = static_cast<uint32_t>(w % 1000);
  uint8_t row = 0;
  while (f >= kFishEnds[row]) ++row;
  out.what = marker(row, kFavNoItem);
  // The table value at level 0, rising to five times that at level 100; a fish worth 8 brings 35 *
  // 8 / 25 = 11 at level 10.
  out.gold = static_cast<uint32_t>((static_cast<uint64_t>(std::min<uint32_t>(level, 100)) + 25) * kFishTable[row].value / 25);
  return out;
}

std::string catch_name(const Catch& c) {
  const uint8_t row = catch_row(c);
  if (is_fish(c) && row < kFishTable.size()) return std::string(kFishTable[row].name);
  if (is_junk(c) && row < kJunkTable.size()) return std::string(kJunkTable[row].name);
  return c.expand().name();
}

uint16_t fish_bite_delay(uint64_t seed, uint32_t tick, uint64_t p) {
  Rng s{fold(fold(keyed(seed, kBiteTag), tick), p)};
  return static_cast<uint16_t>(45 + s.next_u64() % 121);
}

}  // namespace zun

namespace zun {

std::optional<WaterTile> town_water_ahead(uint32_t tx, uint32_t ty, int8_t fx, int8_t fy) {
  static constexpr std::array<std::array<int32_t, 2>, 8> kDir = {
      {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}};
  static constexpr std::array<int32_t, 8> kTurns = {0, 1, -1, 2, -2, 3, -3, 4};
  // The facing octant: the highest score, the lower direction on ties.
  int32_t best = 0;
  int64_t best_score = 0;
  for (int32_t q = 0; q < 8; ++q) {
    const int64_t sx = kDir[q][0], sy = kDir[q][1];
    int64_t score = sx * fx + sy * fy;
    // A diagonal is longer by the root of 2 and would win too often unscaled: facing (7, 0), it
    // scores 4 instead of 7.
    if (sx != 0 && sy != 0) score = score * 1000 / 1414;
    if (q == 0 || score > best_score) {
      best = q;
      best_score = score;
    }
  }
  // Distance outranks direction: all eight directions are tried at 3 tiles before any at 2, so far
  // water behind the player beats near water ahead.
  for (int64_t r = 3; r >= 1; --r)
    for (int32_t turn : kTurns) {
      const auto& d = kDir[static_cast<std::size_t>((best + turn + 8) % 8)];
      const int64_t x = static_cast<int64_t>(tx) + r * d[0];
      const int64_t y = static_cast<int64_t>(ty) + r * d[1];
      if (x < 0 || y < 0 || x >= kTownWidth || y >= kTownHeight) continue;
      if (TOWN_MAP[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '~')
        return WaterTile{static_cast<int32_t>(x), static_cast<int32_t>(y)};
    }
  return std::nullopt;
}

}  // namespace zun
