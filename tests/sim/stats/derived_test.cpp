/*
 * Feeds hand-filled builds to derive_stats and compares the resulting DerivedStats with values
 * worked out on paper. A case fills a ClassBuild, a BoonState and a StatSources, and one call
 * turns the three into a single record, so no world is needed. Percent factors are applied one
 * after another in integers and each step drops its fraction, which makes their order part of the
 * expected result. The last test covers the step before that, where stat_sources gathers gear,
 * heir levels and the bloodrage value into a StatSources.
 */
#include <gtest/gtest.h>

#include "sim/boons/boon_table.hpp"
#include "sim/stats/derived.hpp"

namespace zun {
namespace {

// The baseline: 100 is neutral for a percent factor and 0 for an added bonus. The final comparison
// also requires that a default DerivedStats equals what an empty build derives.
TEST(DerivedStats, EmptyPlayer) {
  const DerivedStats d = derive_stats(BoonState::fresh(), ClassBuild::fresh(), StatSources{});
  EXPECT_EQ(d.max_hp, 100);
  EXPECT_EQ(d.move_pct, 0);
  EXPECT_EQ(d.attack_interval, 6);
  EXPECT_EQ(d.weapon_damage, 14);
  EXPECT_EQ(d.damage_pct, 100);
  EXPECT_EQ(d.damage_taken_pct, 100);
  EXPECT_EQ(d.leech_permille, 0);
  EXPECT_EQ(d.regen_bonus, 0);
  EXPECT_EQ(d.skill_cost_pct, 100);
  EXPECT_EQ(d.cooldown_pct, 100);
  EXPECT_EQ(d.slot_cost_pct, (std::array<uint8_t, 4>{100, 100, 100, 100}));
  EXPECT_EQ(d.slot_cooldown_pct, (std::array<uint8_t, 4>{100, 100, 100, 100}));
  EXPECT_EQ(d.dodge_refill, 45);
  EXPECT_FALSE(d.no_dodge);
  EXPECT_FALSE(d.dodge_trims_cooldowns);
  EXPECT_EQ(d, DerivedStats{});
}

// A raging warrior with a sword: every term of the derivation worked by hand.
TEST(DerivedStats, RagingWarrior) {
  ClassBuild b;
  b.class_bonus = {1, 0, 0};
  b.attrs = {2, 4, 3, 0};
  b.attr_bonus = {1, 0, 2, 0};
  b.ranks[kFortitude] = 2;   // eff 3
  b.ranks[kWarpath] = 1;     // eff 2
  b.ranks[kBloodrage] = 2;   // eff 3
  b.ranks[kFrenzy] = 1;      // eff 2
  b.ranks[kIronSkin] = 2;    // eff 3
  b.ranks[kBloodlust] = 1;   // eff 2
  b.ranks[kRedMist] = 1;
  b.gems[1][kGemSwift] = 2;
  b.gems[2][kGemThrift] = 5;
  BoonState boons;
  boons.levels[kBoonVigor] = 2;
  boons.levels[kBoonSwift] = 2;
  boons.levels[kBoonBeserk] = 1;
  boons.levels[kBoonArmor] = 2;
  boons.levels[kBoonLeech] = 3;
  boons.levels[kBoonMultishot] = 4;
  StatSources src;
  src.gear_max_hp = 40;
  src.gear_move = 5;
  src.gear_attack_speed = 10;
  src.gear_armor = 7;
  src.weapon_kind = 1;
  src.bloodrage = 90;
  src.heir_vigor = 2;
  src.heir_fleet = 1;
  src.heir_might = 2;
  const DerivedStats d = derive_stats(boons, b, src);
  // ((100 + 40 + 50 + 36 + 50) * 85) / 100 = 234; 234 * 108 / 100 = 252.
  EXPECT_EQ(d.max_hp, 252);
  // 18 + 5 + 8 + 2.
  EXPECT_EQ(d.move_pct, 33);
  // S = 125 + 10 + 12 + 12 = 159; 10 * 100 / 159 = 6.
  EXPECT_EQ(d.attack_interval, 6);
  EXPECT_EQ(d.weapon_damage, 20);
  EXPECT_EQ(d.weapon_kind, 1);
  EXPECT_EQ(d.multishot, 4);
  // Base 100 + 24 + 6 * 3 = 142; 142 * 110 / 100 = 156; 156 * 106 / 100 = 165.
  EXPECT_EQ(d.damage_pct, 165);
  // a = 82 * 110 / 100 = 90; b = 85 * 120 / 100 = 102; e = 102 * 90 / 100 = 91.
  EXPECT_EQ(d.damage_taken_pct, 91);
  EXPECT_EQ(d.leech_permille, 2 + 6);
  EXPECT_EQ(d.armor, 7);
  EXPECT_EQ(d.weapon_bonus_pct, 15);
  EXPECT_EQ(d.skill_power_bonus, 0);
  EXPECT_EQ(d.slot_cooldown_pct, (std::array<uint8_t, 4>{100, 60, 100, 100}));
  // Five Thrift gems give the same 25 that three give in GemSlotTables, so the cost stops falling
  // there.
  EXPECT_EQ(d.slot_cost_pct, (std::array<uint8_t, 4>{100, 100, 25, 100}));
  EXPECT_EQ(d.dodge_refill, 45);
}

TEST(DerivedStats, DamageTakenCutsStackButNeverBelowTen) {
  ClassBuild b;
  // Iron Skin takes 5 points per effective rank, so rank 5 leaves a factor of 100 - 25 = 75.
  b.ranks[kIronSkin] = 5;
  b.ranks[kUnbreakable] = 1;
  BoonState boons;
  boons.levels[kBoonArmor] = 7;  // as level 5: 36
  boons.levels[kBoonBeserk] = 3; // ignored with Bloodbath
  boons.levels[kBoonLeech] = 3;
  boons.evolutions = kEvoBitBloodbath;
  StatSources src;
  src.relic = RELIC_IRON_VOW;
  src.powers = POWER_GLASS_EDGE;
  DerivedStats d = derive_stats(boons, b, src);
  // a = 64; b = 75; c = 65 * 75 / 100 = 48; d = 125 * 48 / 100 = 60; e = 60 * 64 / 100 = 38; f = 65 * 38 / 100 = 24.
  EXPECT_EQ(d.damage_taken_pct, 24);
  EXPECT_EQ(d.leech_permille, 12);
  EXPECT_TRUE(d.no_dodge);
  EXPECT_EQ(d.move_pct, -20);
  EXPECT_EQ(d.damage_pct, 130);
  // Iron Skin at effective 15: b = 25; c = 16; e = 10; f = 6, raised to 10.
  b.class_bonus[0] = 10;
  src.powers = 0;
  d = derive_stats(boons, b, src);
  EXPECT_EQ(d.damage_taken_pct, 10);
  // Far past 20 ranks the Iron Skin factor turns negative; the floor still holds.
  b.class_bonus[0] = 250;
  // Effective rank 255 gives 100 - 5 * 255 = -1175, so the result has to be bounded from below
  // after the factors are multiplied.
  EXPECT_EQ(derive_stats(boons, b, src).damage_taken_pct, 10);
}

// One row of the Bloodrage table. The damage bonus is 24 + 6 * rank with rank at least 1: rank 5
// gives 54 and so 154, rank 0 gives 30, and rune 1 halves that 30 to 15.
struct RageCase {
  uint8_t rank;
  uint8_t rune;
  int32_t damage, taken, interval;
};

TEST(DerivedStats, Bloodrage) {
  const RageCase cases[] = {
      {0, 0, 130, 120, 4},  // no rank still counts as rank 1; 6 * 100 / 125 = 4
      {0, 1, 115, 100, 4},  // Cold Fury halves the bonus and takes no more
      {0, 2, 130, 120, 4},
      {5, 0, 154, 120, 4},
  };
  for (const RageCase& c : cases) {
    ClassBuild b;
    b.ranks[kBloodrage] = c.rank;
    b.runes[kBloodrage] = c.rune;
    StatSources src;
    // One is enough to switch the effect on in full: the speed of 125 is the same as with 90 in
    // RagingWarrior.
    src.bloodrage = 1;
    const DerivedStats d = derive_stats(BoonState{}, b, src);
    EXPECT_EQ(d.damage_pct, c.damage) << int{c.rank} << "/" << int{c.rune};
    EXPECT_EQ(d.damage_taken_pct, c.taken) << int{c.rank} << "/" << int{c.rune};
    EXPECT_EQ(d.attack_interval, c.interval);
  }
}

TEST(DerivedStats, Wizard) {
  ClassBuild b;
  b.class_bonus = {0, 0, 1};
  b.attrs[kArcana] = 6;
  b.attr_bonus[kArcana] = 4;
  b.ranks[kManaFlow] = 2;
  b.ranks[kHardenedBones] = 1;
  b.ranks[kArchmage] = 1;
  b.bonus_ranks[kLich] = 1;  // a higher keystone: does not count
  b.runes[kFireBolt] = 2;
  b.runes[kSummonWraiths] = 1;
  StatSources src;
  src.powers = POWER_WELLSPRING | POWER_HOURGLASS | POWER_WINDWALKER;
  src.gear_minion_damage = 5;
  src.gear_minion_health = 10;
  src.weapon_kind = 5;
  DerivedStats d = derive_stats(BoonState{}, b, src);
  EXPECT_EQ(d.skill_power_bonus, 50);
  EXPECT_EQ(d.regen_bonus, 20 + 45);
  EXPECT_EQ(d.minion_health_pct, 60);
  EXPECT_EQ(d.minion_damage_pct, 5);
  EXPECT_EQ(d.skill_cost_pct, 140);
  EXPECT_EQ(d.cooldown_pct, 75);
  EXPECT_TRUE(d.dodge_trims_cooldowns);
  EXPECT_EQ(d.attack_interval, 8);
  EXPECT_EQ(d.weapon_damage, 18);
  // Each skill id owns two bits that hold its rune number. The constants are widened to u128
  // before the shift, since shifting a plain int by 2 * id could run past its width.
  EXPECT_EQ(d.rune_forms, (u128{2} << (2 * kFireBolt)) | (u128{1} << (2 * kSummonWraiths)));
  // With Archmage gone Lich is the keystone.
  b.ranks[kArchmage] = 0;
  // Lich is held only through bonus_ranks, so a bonus rank alone is enough to make a keystone
  // active. Its 40 comes on top of the 5 from gear.
  d = derive_stats(BoonState{}, b, src);
  EXPECT_EQ(d.minion_damage_pct, 45);
  EXPECT_EQ(d.skill_cost_pct, 70);
  // Wildheart takes 50 off the regeneration and 15 % off damage taken.
  b.ranks[kWildheart] = 1;
  d = derive_stats(BoonState{}, b, src);
  EXPECT_EQ(d.regen_bonus, 65 - 50);
  EXPECT_EQ(d.damage_taken_pct, 85);
}

TEST(DerivedStats, KeystonesCutMaxHp) {
  ClassBuild b;
  b.ranks[kShadowDance] = 1;
  EXPECT_EQ(derive_stats(BoonState{}, b, StatSources{}).max_hp, 75);
  b.ranks[kRedMist] = 1;  // the lower id wins
  // With both ranks set the result is Red Mist's own 85. Multiplying the two cuts would give 75 *
  // 85 / 100 = 63.
  EXPECT_EQ(derive_stats(BoonState{}, b, StatSources{}).max_hp, 85);
}

TEST(DerivedStats, ClampsAndSaturation) {
  BoonState boons;
  boons.levels[kBoonSwift] = 9;
  StatSources src;
  EXPECT_EQ(derive_stats(boons, ClassBuild{}, src).move_pct, 33);
  // Extreme gear values test the additions as well as the limits: a sum that wrapped round would
  // turn negative and end at a lower bound in place of the upper one.
  src.gear_move = INT32_MAX;
  src.gear_max_hp = INT32_MAX;
  src.gear_attack_speed = INT32_MAX;
  src.heir_vigor = 255;
  DerivedStats d = derive_stats(boons, ClassBuild{}, src);
  EXPECT_EQ(d.move_pct, 45);
  // Heir vigor 255 multiplies by 100 + 4 * 255 = 1120 percent, so the product needs more than 32
  // bits before it is held at INT32_MAX.
  EXPECT_EQ(d.max_hp, INT32_MAX);
  EXPECT_EQ(d.attack_interval, 3);
  src = StatSources{};
  src.gear_move = INT32_MIN;
  src.gear_max_hp = INT32_MIN;
  src.gear_attack_speed = INT32_MIN;  // only a positive sum counts
  d = derive_stats(boons, ClassBuild{}, src);
  EXPECT_EQ(d.move_pct, -45);
  EXPECT_EQ(d.max_hp, 1);
  EXPECT_EQ(d.attack_interval, 6);
  // Juggernaut: speed 80, Hammer 12 * 100 / 80 = 15.
  ClassBuild jug;
  jug.ranks[kJuggernaut] = 1;
  src.weapon_kind = 2;
  // src still carries an attack speed of INT32_MIN, so the 80 also shows that negative gear speed
  // is left out of the sum.
  EXPECT_EQ(derive_stats(boons, jug, src).attack_interval, 15);
}

TEST(DerivedStats, GemSlotTables) {
  ClassBuild b;
  // One call reads counts 1 to 4 of the Swift table and 0 to 3 of the Thrift table. The fourth
  // Swift gem takes off 10 where the earlier ones take 20.
  for (uint8_t j = 0; j < 4; ++j) {
    b.gems[j][kGemSwift] = static_cast<uint8_t>(j + 1);
    b.gems[j][kGemThrift] = j;
  }
  const DerivedStats d = derive_stats(BoonState{}, b, StatSources{});
  EXPECT_EQ(d.slot_cooldown_pct, (std::array<uint8_t, 4>{80, 60, 40, 30}));
  EXPECT_EQ(d.slot_cost_pct, (std::array<uint8_t, 4>{100, 75, 50, 25}));
}

// refill is an int8_t, and rank 255 works out at (4500 - 114750) / 100 = -1102, so the bound has
// to apply before the value is narrowed.
struct EvasionCase {
  uint8_t eff;
  int8_t refill;
};

TEST(DerivedStats, DodgeRefillStopsAtItsFloor) {
  // (4500 - 450 * eff) / 100; beyond rank 10 the refill would be negative and is held at 0.
  const EvasionCase cases[] = {{0, 45}, {1, 40}, {5, 22}, {9, 4}, {10, 0}, {11, 0}, {20, 0}, {255, 0}};
  for (const EvasionCase& c : cases) {
    ClassBuild b;
    b.ranks[kEvasion] = c.eff;
    EXPECT_EQ(derive_stats(BoonState{}, b, StatSources{}).dodge_refill, c.refill) << int{c.eff};
  }
}

}  // namespace
}  // namespace zun

namespace zun {
namespace {

TEST(DerivedStats, SourcesFromGearAndHeir) {
  GearStats g;
  // The six gear numbers differ from one another, so two fields copied crosswise would show.
  g.attack_speed = 1, g.max_hp = 2, g.armor = 3, g.move_speed = 4, g.minion_damage = 5, g.minion_health = 6;
  g.legendary_powers = POWER_HOURGLASS;
  g.relic_kind = RELIC_IRON_VOW;
  g.weapon_class = 3;
  g.crit_chance = 99;  // not read
  HeirPerks h;
  h.levels = {1, 2, 3, 4, 5};
  const StatSources s = stat_sources(g, h, 7);
  EXPECT_EQ(s.gear_attack_speed, 1);
  EXPECT_EQ(s.gear_max_hp, 2);
  EXPECT_EQ(s.gear_armor, 3);
  EXPECT_EQ(s.gear_move, 4);
  EXPECT_EQ(s.gear_minion_damage, 5);
  EXPECT_EQ(s.gear_minion_health, 6);
  EXPECT_EQ(s.powers, POWER_HOURGLASS);
  EXPECT_EQ(s.relic, RELIC_IRON_VOW);
  EXPECT_EQ(s.weapon_kind, 3);
  EXPECT_EQ(s.bloodrage, 7u);
  EXPECT_EQ(s.heir_vigor, 1);
  EXPECT_EQ(s.heir_might, 2);
  EXPECT_EQ(s.heir_fleet, 3);
  // An empty gear record is no relic and fists.
  EXPECT_EQ(stat_sources(GearStats{}, HeirPerks{}, 0).relic, kNoRelic);
}

}  // namespace
}  // namespace zun
