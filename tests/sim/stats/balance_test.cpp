/*
 * Checks the balance formulas for floors, mobs, skills, fame and items against fixed rows of
 * inputs and results. The functions are called directly with no world or shared state, so the
 * tests can run in any order. Rows sit at ordinary values, at caps and at the ends of the integer
 * types, where a sum or product could wrap. A few tests instead recompute a formula step by step
 * over a long run of floors, which pins where it rounds and where it saturates.
 */
#include "sim/stats/balance.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"

namespace zun {
namespace {

using Weights = std::array<int32_t, kMobKindCount>;

struct SpawnRow {
  uint32_t floor;
  int32_t mob_cap, density, pack_min, pack_max, hp, hit;
};

// Floor 5 traced: health is (20 x 5 + 80) x (100 + 70 + 40) / 100 = 378 and hit is 160 + 8 x 2 =
// 176. The last two checks hold the struct's fields to the standalone functions, so the two can't
// drift apart.
TEST(FloorScaling, SampleRows) {
  const SpawnRow rows[] = {
      {1, 240, 48, 11, 26, 100, 100},   {2, 256, 51, 12, 28, 162, 130},    {5, 312, 60, 15, 34, 378, 176},
      {10, 434, 75, 20, 44, 868, 216},  {20, 847, 90, 30, 61, 2448, 296},  {50, 6405, 90, 30, 61, 11988, 536},
      {100, 48713, 90, 30, 61, 43888, 936},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.floor);
    const FloorScaling s = floor_scaling(r.floor);
    EXPECT_EQ(s.mob_cap, r.mob_cap);
    EXPECT_EQ(s.density_pct, r.density);
    EXPECT_EQ(s.pack_min, r.pack_min);
    EXPECT_EQ(s.pack_max, r.pack_max);
    EXPECT_EQ(s.hp_pct, r.hp);
    EXPECT_EQ(s.hit_pct, r.hit);
    EXPECT_EQ(s.hp_pct, floor_hp_pct(r.floor));
    EXPECT_EQ(s.hit_pct, mob_hit_pct(r.floor));
  }
}

struct WeightRow {
  uint32_t floor;
  Weights w;
  int32_t swarm, hound;
};

// Every row of the floor table, worked out by hand from its formulas.
TEST(FloorScaling, KindWeightsByFloor) {
  // On floor 4 the second weight is 20 + 2 x 4 = 28, the third 10 + 4 = 14, swarm 4 + 6 = 10 and
  // hound 4 + 5 = 9. The weights are not percentages: the first row adds up to 103.
  const WeightRow rows[] = {
      {1, {70, 22, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
      {2, {70, 24, 12, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0}, 0, 0},
      {3, {70, 26, 13, 0, 0, 0, 0, 13, 0, 0, 0, 0, 0}, 9, 8},
      {4, {70, 28, 14, 0, 0, 0, 0, 14, 3, 0, 0, 0, 0}, 10, 9},
      {5, {70, 30, 15, 2, 0, 0, 0, 15, 4, 0, 0, 0, 0}, 11, 10},
      {6, {70, 32, 16, 3, 0, 0, 0, 16, 5, 2, 0, 0, 0}, 12, 11},
      {7, {70, 34, 17, 4, 0, 4, 0, 17, 6, 3, 0, 0, 0}, 13, 12},
      {8, {70, 36, 18, 5, 0, 5, 0, 18, 7, 4, 0, 0, 0}, 14, 13},
      {9, {70, 38, 19, 6, 0, 6, 4, 18, 8, 5, 0, 0, 0}, 15, 14},
      {10, {70, 40, 20, 7, 0, 7, 5, 18, 9, 6, 0, 0, 0}, 16, 15},
      {20, {70, 40, 25, 8, 0, 14, 14, 18, 10, 7, 0, 0, 0}, 20, 25},
      {1000000, {70, 40, 25, 8, 0, 14, 14, 18, 10, 7, 0, 0, 0}, 20, 25},
      {UINT32_MAX, {70, 40, 25, 8, 0, 14, 14, 18, 10, 7, 0, 0, 0}, 20, 25},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.floor);
    const FloorScaling s = floor_scaling(r.floor);
    EXPECT_EQ(s.kind_weights, r.w);
    EXPECT_EQ(s.swarm_pct, r.swarm);
    EXPECT_EQ(s.hound_pack_pct, r.hound);
  }
}

// Both sides stay even in these rows and stop at 104 x 72 from floor 30 on.
TEST(FloorScaling, MapSize) {
  struct Row {
    uint32_t floor;
    int32_t w, h;
  };
  const Row rows[] = {{0, 80, 56}, {1, 80, 56}, {10, 86, 60}, {29, 102, 70}, {30, 104, 72}, {UINT32_MAX, 104, 72}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.floor);
    EXPECT_EQ(floor_scaling(r.floor).map_width, r.w);
    EXPECT_EQ(floor_scaling(r.floor).map_height, r.h);
  }
}

TEST(FloorScaling, TownScalesAsFloorOne) { EXPECT_EQ(floor_scaling(0), floor_scaling(1)); }

TEST(FloorScaling, CapStopsAtEightyWhileHealthGrows) {
  EXPECT_EQ(floor_scaling(80).mob_cap, 48713);
  EXPECT_EQ(floor_scaling(81).mob_cap, 48713);
  EXPECT_GT(floor_scaling(81).hp_pct, floor_scaling(80).hp_pct);
}

// The cap is truncated on every floor and the next one grows from the truncated value: 240, 256,
// 273, 292, 312. A single power of 1.07 rounded at the end would drift from this. The last growth
// step leads from floor 79 to 80.
TEST(FloorScaling, CapFollowsTruncatedGrowth) {
  int64_t cap = 240;
  for (uint32_t f = 1; f <= 90; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(floor_scaling(f).mob_cap, cap);
    if (f < 80) cap = cap * 107 / 100;
  }
}

TEST(FloorScaling, HugeFloorsSaturate) {
  for (uint32_t f : {1000000u, 1000000000u, UINT32_MAX}) {
    SCOPED_TRACE(f);
    const FloorScaling s = floor_scaling(f);
    EXPECT_EQ(s.hp_pct, INT32_MAX);
    EXPECT_EQ(s.mob_cap, 48713);
    EXPECT_EQ(s.density_pct, 90);
    EXPECT_EQ(s.pack_min, 30);
    EXPECT_EQ(s.pack_max, 61);
  }
  EXPECT_EQ(mob_hit_pct(1000000), 160 + 8 * 999997);
  EXPECT_EQ(mob_hit_pct(1000000000), INT32_MAX);
  EXPECT_EQ(mob_hit_pct(UINT32_MAX), INT32_MAX);
}

// Exact products fit in 64 bits below floor 10^6; above them the value saturates and never falls back.
TEST(FloorScaling, HealthMatchesWideReference) {
  uint32_t first_saturated = 0;
  // Steps by one through the range where saturation starts, so the first saturated floor is found
  // exactly, then takes wide strides.
  for (uint32_t f = 0; f < 1000000; f += (f < 30000 ? 1 : 997)) {
    const int64_t b = f < 1 ? 1 : f;
    const int64_t lp = 20 * b + 80;
    // The growth factor adds 35 for each of the first two floors past 1, then 20 per floor. Floor
    // 10 gives 100 + 70 + 140 = 310, and 280 x 310 / 100 = 868.
    const int64_t m = 100 + 35 * (b - 1 < 2 ? b - 1 : 2) + 20 * (b - 3 > 0 ? b - 3 : 0);
    const int64_t ref = lp * m / 100;
    ASSERT_EQ(floor_hp_pct(f), ref > INT32_MAX ? INT32_MAX : ref) << f;
    if (ref > INT32_MAX && first_saturated == 0) first_saturated = f;
  }
  // For large floors the percent is close to 4 x floor squared, which passes INT32_MAX a little
  // above floor 23000.
  EXPECT_GT(first_saturated, 20000u);
  EXPECT_LT(first_saturated, 30000u);
}

// Floor 268435438 gives 160 + 8 x 268435435 = 2147483640; one more floor would be 2147483648, just
// past INT32_MAX.
TEST(FloorScaling, HitPercentEdges) {
  const std::pair<uint32_t, int32_t> rows[] = {{0, 100}, {1, 100}, {2, 130}, {3, 160}, {4, 168},
                                               {268435438, 2147483640}, {268435439, INT32_MAX}};
  for (auto [f, pct] : rows) EXPECT_EQ(mob_hit_pct(f), pct) << f;
}

// 100 plus 20 for each level past 1, with anything below 1 held at 100. Level 107374178 gives
// 2147483640 and the next would overflow. INT64_MAX shows that the multiplication itself must not
// wrap either.
TEST(Balance, LevelPct) {
  const std::pair<int64_t, int32_t> rows[] = {{INT32_MIN, 100}, {-5, 100}, {0, 100}, {1, 100}, {2, 120},
                                              {10, 280},        {107374178, 2147483640}, {107374179, INT32_MAX},
                                              {UINT32_MAX, INT32_MAX}, {INT64_MAX, INT32_MAX}};
  for (auto [n, pct] : rows) EXPECT_EQ(level_pct(n), pct) << n;
}

TEST(Balance, MobBaseHp) {
  struct Row {
    uint32_t kind, floor;
    int32_t hp;
  };
  const Row rows[] = {
      {0, 1, 10},  {4, 0, 6},           // floors 0 and 1 leave the base as it is
      {3, 10, 694},                     // 80 * 868 / 100
      {12, 2, 113},                     // 70 * 162 / 100
      {2, 5, 30},                       // 8 * 378 / 100
      {10, UINT32_MAX, 1717986917},     // 80 * INT32_MAX / 100
  };
  for (const auto& r : rows) EXPECT_EQ(mob_base_hp(r.kind, floor_scaling(r.floor)), r.hp) << r.kind << " " << r.floor;
  // Never below the base, even with a percent under 100.
  FloorScaling weak;
  // 80 x 50 / 100 is 40, so the base of 80 wins.
  weak.hp_pct = 50;
  EXPECT_EQ(scaled_mob_hp(80, weak), 80);
}

TEST(BalanceDeath, MobKindOutOfRangeIsFatal) {
  EXPECT_DEATH(mob_base_hp(13, floor_scaling(1)), "out of range");
}

// Each player past the first adds 50, so 6 give 350; an empty party counts as one.
TEST(Balance, PartyHpPct) {
  const std::pair<uint32_t, int32_t> rows[] = {{0, 100}, {1, 100}, {2, 150}, {6, 350}, {UINT32_MAX, INT32_MAX}};
  for (auto [n, pct] : rows) EXPECT_EQ(party_hp_pct(n), pct) << n;
}

TEST(Balance, ElitePercents) {
  // The share is 2 + 2 x floor from floor 3, capped at 30 on floor 14. Doubling 0x80000000 in 32
  // bits would wrap to 0, so that row fails if the cap comes after the doubling.
  const std::pair<uint32_t, uint32_t> packs[] = {{0, 0}, {2, 0}, {3, 8}, {10, 22}, {13, 28}, {14, 30},
                                                 {0x80000000u, 30}, {UINT32_MAX, 30}};
  for (auto [f, pct] : packs) EXPECT_EQ(elite_pack_pct(f), pct) << f;

  struct Row {
    uint8_t modifier;
    uint32_t n, pct;
  };
  // Modifier 1 doubles the percent up to 60, so 31 gives 60 and not 62; the other modifiers here
  // leave it alone.
  const Row rows[] = {{1, 22, 44}, {1, 30, 60}, {1, 31, 60}, {1, 0x80000000u, 60}, {0, 22, 22}, {255, 22, 22},
                      {2, 30, 30}};
  for (const auto& r : rows) EXPECT_EQ(elite_pct_for_modifier(r.modifier, r.n), r.pct) << int(r.modifier) << " " << r.n;
}

TEST(FloorModifier, NoneOnEarlyAndJubileeFloors) {
  for (uint64_t key : {uint64_t{0}, uint64_t{1}, uint64_t{0xDEADBEEF}, UINT64_MAX}) {
    for (uint32_t f = 0; f < 6; ++f) EXPECT_EQ(floor_modifier(key, f), kNoFloorModifier);
    // Every 25th floor has no modifier. 4294967275 is the largest multiple of 25 that fits in 32
    // bits.
    for (uint32_t f : {25u, 50u, 75u, 100u, 1000000u, 4294967275u}) EXPECT_EQ(floor_modifier(key, f), kNoFloorModifier);
  }
}

TEST(FloorModifier, FollowsTheKeyedStream) {
  const uint64_t key = 0x1234567890ABCDEFull;
  for (uint32_t f : {6u, 7u, 13u, 99u, 1000001u, UINT32_MAX}) {
    // The first draw decides whether the floor has a modifier: its top 31 bits are compared with
    // 751619276, which is 35% of 2^31. The second draw picks one of five by scaling its high half
    // to 0 to 4. A different tag, fold or draw order would change the modifiers of existing keys.
    const uint64_t h = fold(keyed(key, purpose_tag("floor modifier")), f);
    const uint64_t first = mix(h + kGamma);
    const uint64_t second = mix(h + 2 * kGamma);
    const uint8_t want = (first >> 33) <= 751619276 ? static_cast<uint8_t>((uint64_t{high32(second)} * 5) >> 32) : 255;
    EXPECT_EQ(floor_modifier(key, f), want) << f;
  }
}

TEST(FloorModifier, ThirtyFivePercentSpreadEvenly) {
  std::array<uint32_t, 5> counts{};
  uint32_t eligible = 0, none = 0;
  for (uint32_t f = 6; f < 60000; ++f) {
    if (f % 25 == 0) continue;
    ++eligible;
    const uint8_t m = floor_modifier(42, f);
    if (m == kNoFloorModifier) {
      ++none;
      continue;
    }
    ASSERT_LT(m, 5);
    ++counts[m];
  }
  const uint32_t with = eligible - none;
  // About 57600 floors are eligible, so both tolerances are near five standard deviations, and the
  // fixed key makes the outcome repeatable.
  EXPECT_NEAR(double(with) / eligible, 0.35, 0.01);
  for (uint32_t c : counts) EXPECT_NEAR(double(c) / with, 0.2, 0.015);
}

// The cut is 100 x armor / (armor + 8 + 2 x floor), held between 0 and 70. Armor 20 on floor 10
// gives 2000 / 48 = 41. At the largest inputs both the product and the divisor need 64 bits.
TEST(Balance, ArmorCut) {
  struct Row {
    int32_t armor;
    uint32_t floor;
    int32_t cut;
  };
  const Row rows[] = {
      {0, 5, 0},          {-10, 5, 0},           {INT32_MIN, 0, 0},
      {10, 1, 50},        // 1000 / 20
      {10, 0, 55},        // 1000 / 18
      {20, 10, 41},       // 2000 / 48
      {100, 0, 70},       // 92 capped
      {INT32_MAX, 0, 70}, {INT32_MAX, UINT32_MAX, 19},  // 214748364700 / 10737418245
      {1, UINT32_MAX, 0},
  };
  for (const auto& r : rows) EXPECT_EQ(armor_cut_pct(r.armor, r.floor), r.cut) << r.armor << " " << r.floor;
}

// 20 per level past 1; level 0 must give 0, not -20.
TEST(Balance, WeaponLevelBonus) {
  const std::pair<uint16_t, int32_t> rows[] = {{0, 0}, {1, 0}, {2, 20}, {10, 180}, {65535, 1310680}};
  for (auto [l, b] : rows) EXPECT_EQ(weapon_level_bonus(l), b) << l;
}

// Costs are in hundredths, so 8 at 100 percent is 800, and a linked skill adds half its own scaled
// cost. Applying the slot percent to the sum matters for rounding: 735 x 75 / 100 is 551, while
// 367 + 183 from the separate parts would be 550.
TEST(SkillSlot, CostFromTableValues) {
  const std::array<uint8_t, 4> plain = {100, 100, 100, 100};
  const std::array<uint8_t, 4> thrift = {100, 75, 50, 25};
  struct Row {
    std::size_t slot;
    int32_t cost;
    std::optional<int32_t> linked;
    int32_t pct;
    const std::array<uint8_t, 4>* slots;
    int32_t want;
  };
  const Row rows[] = {
      {0, 8, std::nullopt, 100, &plain, 800},
      {0, 8, 10, 100, &plain, 1300},             // 800 + 10000 * 10 / 200
      {1, 35, 7, 140, &thrift, 4042},            // (4900 + 490) * 75 / 100
      {1, 7, 7, 70, &thrift, 551},               // (490 + 245) * 75 / 100: the slot percent applies to the sum
      {3, 45, std::nullopt, 200, &thrift, 2250}, // 9000 * 25 / 100
      {2, 0, std::nullopt, 100, &thrift, 0},
  };
  for (const auto& r : rows)
    EXPECT_EQ(slot_cost_hundredths(r.slot, r.cost, r.linked, r.pct, *r.slots), r.want) << r.cost << " " << r.pct;
  // Absurd inputs stay defined.
  EXPECT_EQ(slot_cost_hundredths(0, INT32_MAX, INT32_MAX, INT32_MAX, plain), INT32_MAX);
}

// Unlike cost, a link adds nothing here: the longer of the own cooldown and half the linked one
// counts. Both percents truncate in turn, so 210 becomes 157 and then 125, where one combined
// division would give 126.
TEST(SkillSlot, CooldownFromTableValues) {
  const std::array<uint8_t, 4> plain = {100, 100, 100, 100};
  const std::array<uint8_t, 4> swift = {100, 80, 60, 30};
  struct Row {
    std::size_t slot;
    uint16_t cd;
    std::optional<uint16_t> linked;
    int32_t pct;
    const std::array<uint8_t, 4>* slots;
    uint16_t want;
  };
  const Row rows[] = {
      {0, 12, std::nullopt, 100, &plain, 12},
      {0, 12, 210, 100, &plain, 105},   // half the linked cooldown is longer
      {0, 300, 210, 100, &plain, 300},  // own cooldown is longer
      {0, 12, 25, 100, &plain, 12},     // 25 / 2 = 12 ties
      {1, 210, std::nullopt, 75, &swift, 125},  // 80 * (210 * 75 / 100 = 157) / 100
      {3, 600, std::nullopt, 100, &swift, 180},
      {0, 600, std::nullopt, 100, &plain, 600},
      {0, 65535, std::nullopt, 100, &plain, 65535},  // the slot product is taken wide, not wrapped
  };
  for (const auto& r : rows)
    EXPECT_EQ(slot_cooldown_ticks(r.slot, r.cd, r.linked, r.pct, *r.slots), r.want) << r.cd << " " << r.pct;
}

// Fire Bolt 24 (8, 12 ticks), Arc 26 (7, 12), Meteor 28 (35, 210), Blizzard 29 (40, 300), Summon Wraiths
// 38 (45, 600), Bloodlust 1 (a passive).
TEST(SkillSlot, BySkillId) {
  const std::array<uint8_t, 4> plain = {100, 100, 100, 100};
  const std::array<uint8_t, 4> gems = {100, 75, 60, 30};
  // These look up cost and cooldown by skill id and then follow the same rules as the value tests
  // above, hence the same 4042. A bad link id is ignored.
  EXPECT_EQ(slot_skill_cost(0, 24, 255, 100, plain), 800);
  EXPECT_EQ(slot_skill_cost(0, 24, 28, 100, plain), 2550);  // 800 + 10000 * 35 / 200
  EXPECT_EQ(slot_skill_cost(1, 28, 26, 140, gems), 4042);   // (4900 + 490) * 75 / 100
  EXPECT_EQ(slot_skill_cost(0, 24, 60, 100, plain), 800);   // a link that names no skill adds nothing
  EXPECT_EQ(slot_skill_cost(0, 1, 255, 100, plain), 0);

  EXPECT_EQ(slot_skill_cooldown(0, 24, 255, 100, plain), 12);
  EXPECT_EQ(slot_skill_cooldown(0, 24, 28, 100, plain), 105);  // half of Meteor's 210 beats Fire Bolt's 12
  EXPECT_EQ(slot_skill_cooldown(0, 29, 28, 100, plain), 300);
  EXPECT_EQ(slot_skill_cooldown(2, 28, 255, 75, gems), 94);    // 60 * (210 * 75 / 100 = 157) / 100
  EXPECT_EQ(slot_skill_cooldown(3, 38, 255, 100, gems), 180);
  EXPECT_EQ(slot_skill_cooldown(0, 24, 200, 100, plain), 12);
}

// Slot 4 is past the four slot percents. A bad skill id is fatal here, though a bad link id is
// not.
TEST(SkillSlotDeath, OutOfRangeIsFatal) {
  const std::array<uint8_t, 4> plain = {100, 100, 100, 100};
  EXPECT_DEATH(slot_cost_hundredths(4, 8, std::nullopt, 100, plain), "out of range");
  EXPECT_DEATH(slot_cooldown_ticks(4, 8, std::nullopt, 100, plain), "out of range");
  EXPECT_DEATH(slot_skill_cost(0, 51, 255, 100, plain), "out of range");
  EXPECT_DEATH(slot_skill_cooldown(0, 255, 255, 100, plain), "out of range");
}

TEST(Balance, WeaponLinkElementBit) {
  // Fire Bolt Fire, Arc Storm, Whirlwind Blood, Summon Wraiths Bone, Envenom Venom, Thorns Life.
  const std::pair<uint8_t, uint32_t> rows[] = {{255, 0}, {24, 1},  {26, 4},  {0, 16}, {38, 256},
                                               {21, 8},  {35, 128}, {1, 0}, {48, 0}, {51, 0}, {254, 0}};
  for (auto [link, bit] : rows) EXPECT_EQ(weapon_link_element_bit(link), bit) << int(link);
}

// Floor fame is 5 + floor and boss fame 50 + 5 x floor, with the floor capped at 200 first, so
// UINT32_MAX cannot wrap.
TEST(Fame, FloorAndBoss) {
  const std::array<std::array<uint32_t, 3>, 6> rows = {{
      {0, 5, 50}, {1, 6, 55}, {3, 8, 65}, {200, 205, 1050}, {201, 205, 1050}, {UINT32_MAX, 205, 1050},
  }};
  for (const auto& r : rows) {
    EXPECT_EQ(floor_fame(r[0]), r[1]) << r[0];
    EXPECT_EQ(boss_fame(r[0]), r[2]) << r[0];
  }
}

TEST(Fame, DepthFame) {
  const std::pair<uint32_t, uint32_t> rows[] = {
      {0, 0}, {1, 6}, {3, 21}, {200, 21100}, {999, 184895}, {1000, 184895}, {UINT32_MAX, 184895}};
  for (auto [d, fame] : rows) EXPECT_EQ(depth_fame(d), fame) << d;
  // Depth fame is the running total of floor fame from floor 1: depth 3 gives 6 + 7 + 8 = 21.
  // Floors past 999 add nothing, which the loop up to 2000 confirms.
  uint32_t sum = 0;
  for (uint32_t d = 0; d <= 2000; ++d) {
    if (d >= 1 && d <= 999) sum += floor_fame(d);
    ASSERT_EQ(depth_fame(d), sum) << d;
  }
}

// The result is the larger of the given rank and the rarity's own: 2 for rarity 3, 4 for rarity 4,
// and 0 for the other rarities in these rows.
TEST(Fame, RarityRank) {
  struct Row {
    uint8_t rarity, rank, want;
  };
  const Row rows[] = {{0, 0, 0}, {2, 0, 0}, {3, 0, 2}, {4, 1, 4}, {3, 5, 5}, {5, 3, 3}, {5, 0, 0}, {2, 9, 9}};
  for (const auto& r : rows) {
    Item it;
    it.rarity = r.rarity;
    EXPECT_EQ(rarity_fame_rank(it, r.rank), r.want) << int(r.rarity) << " " << int(r.rank);
  }
}

TEST(Items, LevelScaledAndGold) {
  struct Scaled {
    uint32_t value, level, want;
  };
  // Adds 4% per level up to level 100, truncated, so 7 at level 3 is 784 / 100 = 7.
  const Scaled scaled[] = {{100, 0, 100},        {100, 1, 104},         {100, 100, 500}, {100, 200, 500},
                           {7, 3, 7},            {1000000000, 50, 3000000000u}, {UINT32_MAX, 100, UINT32_MAX}};
  for (const auto& r : scaled) EXPECT_EQ(level_scaled(r.value, r.level), r.want) << r.value << " " << r.level;

  struct Gold {
    uint32_t affixes;
    uint16_t level;
    uint32_t want;
  };
  // 10 x (affixes + 1) x level, with level 0 counted as 1: 10 x 4 x 10 = 400. The last row would
  // wrap to 0 if the 1 were added in 32 bits.
  const Gold gold[] = {{0, 0, 10}, {0, 1, 10}, {3, 10, 400}, {6, 999, 69930}, {UINT32_MAX, 65535, UINT32_MAX}};
  for (const auto& r : gold) EXPECT_EQ(item_gold_value(r.affixes, r.level), r.want) << r.affixes << " " << r.level;
}

TEST(Items, LootItemLevel) {
  struct Row {
    uint32_t level;
    uint8_t source;
    uint16_t want;
  };
  // The source's bonus is added before the result is held to 1 to 999: level 0 from source 3 is 0
  // + 2 = 2, not 3.
  const Row rows[] = {{0, 0, 1},   {0, 3, 2},       {5, 2, 5},          {996, 3, 998},
                      {997, 3, 999}, {998, 3, 999}, {1000, 0, 999},     {UINT32_MAX, 3, 999}};
  for (const auto& r : rows) EXPECT_EQ(loot_item_level(r.level, r.source), r.want) << r.level << " " << int(r.source);
}

TEST(Items, LootItemChance) {
  struct Row {
    uint8_t source;
    uint32_t depth;
    uint16_t x;
    uint32_t want;
  };
  // The third argument adds 10000 for each full ten above 150, so 159 adds nothing and 160 adds
  // 10000. With 200 the last source reaches 220000 + 50000 = 270000, and the total stops at
  // 500000.
  const Row rows[] = {
      {0, 0, 0, 4000},        {0, 0, 150, 4000},        {0, 0, 159, 4000},     {0, 0, 160, 14000},
      {2, 50, 149, 40000},    {3, 100, 0, 220000},      {3, 1000, 0, 220000},  {3, UINT32_MAX, 0, 220000},
      {3, 100, 200, 270000},  {3, 100, 500, 500000},    {1, 10, 65535, 500000},
  };
  for (const auto& r : rows)
    EXPECT_EQ(loot_item_chance(r.source, r.depth, r.x), r.want) << int(r.source) << " " << r.depth << " " << r.x;
}

TEST(ItemsDeath, LootSourceOutOfRangeIsFatal) { EXPECT_DEATH(loot_item_chance(4, 1, 0), "out of range"); }

TEST(Items, AffixRollBudget) {
  struct Row {
    uint16_t level;
    uint8_t rarity;
    int32_t bonus, want;
  };
  // A negative bonus counts as 0. A bonus of 50 doubles the budget, 24 to 48, and 100 gives no
  // more than 50 does.
  const Row rows[] = {
      {0, 0, 0, 10},      {10, 0, 0, 14},     {10, 3, 0, 24},        {10, 3, 50, 48},    {10, 3, 100, 48},
      {10, 3, -20, 24},   {7, 4, 10, 24},     {65535, 4, 50, 52468}, {65535, 4, INT32_MIN, 26234},
  };
  for (const auto& r : rows)
    EXPECT_EQ(affix_roll_budget(r.level, r.rarity, r.bonus), r.want) << r.level << " " << int(r.rarity) << " " << r.bonus;
}

}  // namespace
}  // namespace zun
