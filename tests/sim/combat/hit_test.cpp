/*
 * Strikes mobs with hit_mob in small worlds built by Arena and compares what each hit leaves
 * behind: HP lost, meter rows, status ticks, events and player healing. A typical case places a
 * player, writes ranks, gear or boons straight into the world, places a mob, hits it and checks
 * the difference in HP. Where chance matters, pick_counter or next_draw settles or reads the draw
 * for one player, mob row and tag, so it has to run directly before the hit it is meant for. The
 * storm gem case also needs the mob grid, built once its mobs are in place.
 */
#include "sim/combat/hit.hpp"

#include <gtest/gtest.h>

#include "sim/boons/boon_table.hpp"
#include "sim/class/build_ops.hpp"
#include "sim/class/class_tables.hpp"
#include "sim/items/item_tables.hpp"
#include "sim/stats/balance.hpp"
#include "tests/sim/combat/combat_fixture.hpp"

namespace zun {
namespace {

using test::Arena;
using test::kPx;
using test::kWeapon0;

// Weapon hits use row 0, boons id + 1, skills id + 20 and reactions id + 71, so boon 18 lands on
// 19 and skill 50 on 70. The table holds the first and last id of each block, where an offset
// error would show, and the player passes through the reverse mapping untouched.
TEST(MeterRow, EachKindHasItsOwnBlockOfRows) {
  struct Case {
    HitSource s;
    uint8_t row;
  };
  const Case cases[] = {
      {{0, HitKind::Weapon, 0}, 0},    {{0, HitKind::Boon, 0}, 1},       {{0, HitKind::Boon, 18}, 19},
      {{0, HitKind::Skill, 0}, 20},    {{0, HitKind::Skill, 50}, 70},    {{0, HitKind::Reaction, 0}, 71},
      {{0, HitKind::Reaction, 9}, 80},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(meter_row(c.s), c.row);
    EXPECT_EQ(source_of_row(3, c.row), (HitSource{3, c.s.kind, c.s.id}));
  }
  // Going from row to source and back proves that no two rows share a source; if two did, one of
  // them would come back as the other.
  for (uint8_t row = 0; row < kMeterRows; ++row) EXPECT_EQ(meter_row(source_of_row(1, row)), row);
  EXPECT_EQ(source_of_row(2, 200), (HitSource{2, HitKind::Weapon, 0}));  // a stray stored byte ticks as the weapon
}

// Each id is the first one past its block. Without the check boon 19 would land on row 20, which
// is skill 0, and skill 51 on row 71, which is reaction 0, so damage would be booked to the wrong
// source.
TEST(MeterRowDeath, IdsPastTheirKindAreFatal) {
  EXPECT_DEATH(meter_row({0, HitKind::Reaction, 10}), "out of range");
  EXPECT_DEATH(meter_row({0, HitKind::Boon, 19}), "out of range");
  EXPECT_DEATH(meter_row({0, HitKind::Skill, 51}), "out of range");
}

// The arena has rows 0 and 1. The first call uses a valid row, so only player 6 can be the cause
// of death; the second uses a valid player, so only row 2 can.
TEST(HitMobDeath, BadPlayerOrRowIsFatal) {
  Arena a(2);
  a.mob(0, 0, 10);
  EXPECT_DEATH(hit_mob(a.w, 0, 1, {6, HitKind::Weapon, 0}), "out of range");
  EXPECT_DEATH(hit_mob(a.w, 2, 1, kWeapon0), "out of range");
}

TEST(HitMob, PlainHitWakesFlashesAndBooks) {
  Arena a;
  a.player(0);
  const size_t m = a.mob(1, 1, 30);
  // Put to sleep by hand so that the hit has something to wake; the row must then appear in
  // woken_mobs exactly once, however often the mob is hit afterwards.
  a.w.mobs.awake[m] = 0;
  EXPECT_FALSE(hit_mob(a.w, m, 7, kWeapon0));
  EXPECT_EQ(a.w.mobs.hp[m], 23);
  EXPECT_EQ(a.w.mobs.awake[m], 1);
  EXPECT_EQ(a.w.woken_mobs, std::vector<uint32_t>{1});
  EXPECT_EQ(a.w.hit_flash[m], 4);
  EXPECT_EQ(a.w.hit_counter, 1u);
  EXPECT_EQ(a.w.meter_dealt[0][0], 7u);
  EXPECT_EQ(a.w.meter_kills[0][0], 0u);
  // Boon 3 books to row 1 + 3 = 4, so its 2 damage stays apart from the 7 already on the weapon
  // row.
  hit_mob(a.w, m, 2, {0, HitKind::Boon, 3});
  EXPECT_EQ(a.w.woken_mobs.size(), 1u);  // woken once
  EXPECT_EQ(a.w.meter_dealt[0][4], 2u);
}

// The stored HP takes the whole hit, 10 - 100 = -90, while the meter takes only the 10 HP that
// were there to lose. Code that reads HP after a kill must therefore expect negative values.
TEST(HitMob, OverkillBooksTheHpLeftAndOneKill) {
  Arena a;
  a.player(0);
  const size_t m = a.mob(0, 0, 10);
  EXPECT_TRUE(hit_mob(a.w, m, 100, kWeapon0));
  EXPECT_EQ(a.w.mobs.hp[m], -90);
  EXPECT_EQ(a.w.meter_dealt[0][0], 10u);
  EXPECT_EQ(a.w.meter_kills[0][0], 1u);
}

TEST(HitMob, MeterDealtSaturates) {
  Arena a;
  a.player(0);
  // This leaves room for 3 more. A plain 32-bit add of 10 would wrap round to 6 and wipe out the
  // total.
  a.w.meter_dealt[0][0] = UINT32_MAX - 3;
  hit_mob(a.w, a.mob(0, 1, 1000), 10, kWeapon0);
  EXPECT_EQ(a.w.meter_dealt[0][0], UINT32_MAX);
}

// Weapon Master gives 8 points per rank, so rank 5 makes g = 140, and Juggernaut brings that to
// 180. Minefield, Lich and Pandemic lower g to 60, 50 and 70, and Shadow Dance leaves it at 100.
// With 10 damage these all divide evenly, so the rounding draw cannot change the result.
TEST(HitMob, WeaponMasterAndKeystoneFactor) {
  struct Case {
    uint8_t master;
    uint8_t keystone;  // 255 none
    int32_t dealt;     // of a 10-damage hit: 10 * g / 100, exact
  };
  const Case cases[] = {{0, 255, 10},         {5, 255, 14},        {5, kJuggernaut, 18}, {0, kMinefield, 6},
                        {0, kLich, 5},        {0, kPandemic, 7},   {0, kShadowDance, 10}};
  for (const Case& c : cases) {
    Arena a;
    a.player(0, 1);
    a.w.classes[0].ranks[kWeaponMaster] = c.master;
    // The player keeps the same class in all cases while the keystone is written straight into the
    // ranks; the factor goes by the rank.
    if (c.keystone != 255) a.w.classes[0].ranks[c.keystone] = 1;
    const size_t m = a.mob(0, 1, 100);
    hit_mob(a.w, m, 10, kWeapon0);
    EXPECT_EQ(100 - a.w.mobs.hp[m], c.dealt) << int{c.master} << " " << int{c.keystone};
    EXPECT_EQ(a.w.players[0].resource_queue.back(), 100);  // the weapon path feeds the newest entry
  }
}

// A weapon-path hit adds 100 to the newest entry, as checked above. From 65500 that would be
// 65600, which wraps to 64 in 16 bits, so the entry has to stop at 65535. Multishot feeds the
// queue just as the weapon does.
TEST(HitMob, ResourceQueueEntrySaturates) {
  Arena a;
  a.player(0, 2).resource_queue.back() = 65500;
  hit_mob(a.w, a.mob(0, 1, 100), 1, {0, HitKind::Boon, kBoonMultishot});
  EXPECT_EQ(a.w.players[0].resource_queue.back(), 65535);
}

TEST(HitMob, ClassFactorRoundsUpWithTheDroppedChance) {
  // Weapon Master rank 1: g = 108, so a 1-damage hit deals 2 exactly when the rounding draw is below 800.
  Arena a;
  a.player(0, 1);
  a.w.classes[0].ranks[kWeaponMaster] = 1;
  // Enough HP to outlast 2000 hits of at most 2 damage each, so the mob never dies during the
  // loop.
  const size_t m = a.mob(0, 1, 1000000);
  int twos = 0;
  for (int i = 0; i < 2000; ++i) {
    // Read before the hit, because the hit moves the counter on and the next draw would be a
    // different one. The 8 left over from 108 / 100 is a chance of 800 in 10000.
    const bool up = a.next_draw(0, m, kHitTagRounding) % 10000 < 800;
    const int32_t before = a.w.mobs.hp[m];
    hit_mob(a.w, m, 1, kWeapon0);
    ASSERT_EQ(before - a.w.mobs.hp[m], up ? 2 : 1);
    twos += up;
  }
  // The assertion in the loop already checks each hit exactly. These bounds check the draws
  // themselves: about 160 are expected, with a spread of roughly 12, so a stuck or skewed draw
  // falls outside.
  EXPECT_GT(twos, 100);  // about 8 %
  EXPECT_LT(twos, 230);
}

// The ranks and the hidden ticks are all present, yet without a class none may act: damage stays
// at 10, hidden is not spent, no poison starts and the resource queue gets nothing.
TEST(HitMob, NoClassMeansNoClassFactorNoAmbushNoEnvenom) {
  Arena a;
  PlayerSlot& s = a.player(0, 0);
  s.hidden = 10;
  a.w.classes[0].ranks[kWeaponMaster] = 5;
  a.w.classes[0].ranks[kEnvenom] = 3;
  const size_t m = a.mob(0, 1, 100);
  hit_mob(a.w, m, 10, kWeapon0);
  EXPECT_EQ(a.w.mobs.hp[m], 90);
  EXPECT_EQ(s.hidden, 10);
  EXPECT_EQ(a.w.mobs.dot_ticks[m], 0);
  EXPECT_EQ(a.count_events(FX_AMBUSH), 0u);
  EXPECT_EQ(s.resource_queue.back(), 0);
}

// Attacking while hidden gives 10 * 2 = 20 and a Lethality crit doubles that to 40. The event
// carries the combined multiplier, 2 or 4, at the mob's position, and hidden drops to 0 either
// way, so the bonus serves one hit only.
TEST(HitMob, HiddenDoublesAndALethalityCritDoublesAgain) {
  for (bool crit : {false, true}) {
    Arena a;
    PlayerSlot& s = a.player(0, 2);
    s.hidden = 5;
    a.w.classes[0].ranks[kLethality] = 5;  // 25 %
    const size_t m = a.mob(0, 1, 100);
    // The predicate accepts a draw when its side of the 25 % line matches the wanted outcome, so
    // one line sets up both the crit and the miss.
    a.pick_counter(0, m, kHitTagLethality, [&](uint64_t d) { return (d % 100 < 25) == crit; });
    hit_mob(a.w, m, 10, kWeapon0);
    EXPECT_EQ(100 - a.w.mobs.hp[m], crit ? 40 : 20);
    EXPECT_EQ(s.hidden, 0);
    const GameEvent* e = a.last_event(FX_AMBUSH);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->a, crit ? 4 : 2);
    EXPECT_EQ(e->x, a.w.mobs.x[m]);
  }
}

// Ambush must judge the sleep state from before the hit wakes the mob, otherwise the first hit
// could not deal 20. Envenom lengthens the 10 ticks already running to 24 and takes over owner and
// source, booking to its own skill row.
TEST(HitMob, AmbushOnASleepingMobAndEnvenom) {
  Arena a;
  a.player(0, 2);
  a.w.classes[0].ranks[kAmbush] = 2;   // v = 200 on a sleeping mob
  a.w.classes[0].ranks[kEnvenom] = 3;  // 24 ticks
  const size_t m = a.mob(0, 1, 100);
  a.w.mobs.awake[m] = 0;
  a.w.mobs.dot_ticks[m] = 10;
  hit_mob(a.w, m, 10, kWeapon0);
  EXPECT_EQ(a.w.mobs.hp[m], 80);
  EXPECT_EQ(a.w.mobs.dot_ticks[m], 24);
  EXPECT_EQ(a.w.mobs.dot_owner[m], 0);
  EXPECT_EQ(a.w.mobs.dot_source[m], 20 + kEnvenom);
  hit_mob(a.w, m, 10, kWeapon0);  // awake now: no ambush
  EXPECT_EQ(a.w.mobs.hp[m], 70);
}

// The bonuses add up before they are applied: 100 + 40 + 16 = 156. Multiplying 1.40 by 1.16 would
// give 162 instead.
TEST(HitMob, RedMistAndFrostbiteRaiseTheFactor) {
  Arena a;
  PlayerSlot& s = a.player(0, 1);
  s.hp = 20;  // 80 % missing: +40
  a.w.classes[0].ranks[kRedMist] = 1;
  a.w.classes[0].ranks[kFrostbite] = 2;  // +16 on a chilled mob
  const size_t m = a.mob(0, 1, 1000);
  a.w.mobs.chill[m] = 5;
  hit_mob(a.w, m, 100, {0, HitKind::Boon, 4});  // a boon hit: g = 100 + 40 + 16
  EXPECT_EQ(a.w.mobs.hp[m], 1000 - 156);
}

// Half the missing percentage, capped at 45. At -20 HP the player misses 120 %, which would give
// 60 without the cap, so a player below zero gains no more than one at 10 HP.
TEST(HitMob, RedMistGivesOnePercentPerTwoMissingUpToFortyFive) {
  struct Case {
    int32_t hp;  // of 100
    int32_t bonus;
  };
  // 88 % missing gives 44; from 90 % on the bonus stays at 45, also at or below 0 HP.
  for (const Case c : {Case{12, 44}, Case{10, 45}, Case{8, 45}, Case{0, 45}, Case{-20, 45}}) {
    Arena a;
    a.player(0, 1).hp = c.hp;
    a.w.classes[0].ranks[kRedMist] = 1;
    const size_t m = a.mob(0, 1, 1000);
    hit_mob(a.w, m, 100, {0, HitKind::Boon, kBoonBees});  // g = 100 + bonus, exact
    EXPECT_EQ(1000 - a.w.mobs.hp[m], 100 + c.bonus) << c.hp;
  }
}

TEST(HitMob, LethalityCritsOnDrawsBelowFiveTimesItsRank) {
  // Rank 3: a draw of 14 (mod 100) crits, 15 does not.
  for (const uint64_t draw : {uint64_t{14}, uint64_t{15}}) {
    Arena a;
    a.player(0, 2);
    a.w.classes[0].ranks[kLethality] = 3;
    const size_t m = a.mob(0, 1, 100);
    // Rank 3 makes the chance 15, and the draw is fixed to an exact value on each side of it,
    // which tells a strict comparison from one that includes the chance itself.
    a.pick_counter(0, m, kHitTagLethality, [&](uint64_t d) { return d % 100 == draw; });
    hit_mob(a.w, m, 10, kWeapon0);
    EXPECT_EQ(100 - a.w.mobs.hp[m], draw == 14 ? 20 : 10) << draw;
  }
}

TEST(HitMob, BaseCritOfEveryWeaponKind) {
  // Without gear crit: Fists 0, Sword 5, Hammer 0, Spear 5, Dagger 10, Bow 10. A crit doubles the hit.
  const int32_t base[] = {0, 5, 0, 5, 10, 10};
  for (uint8_t kind = 0; kind < 6; ++kind) {
    for (const bool below : {true, false}) {
      const int32_t chance = base[kind];
      if (below && chance == 0) continue;  // no draw is below a chance of 0
      // For a chance of 10 the two draws are 9, which crits, and 10, which does not. Testing both
      // sides of the line pins the chance exactly, where a random sample could only come close.
      const uint64_t draw = below ? static_cast<uint64_t>(chance - 1) : static_cast<uint64_t>(chance);
      Arena a;
      a.player(0);
      a.w.gear[0].weapon_class = kind;
      const size_t m = a.mob(0, 1, 100);
      a.pick_counter(0, m, kHitTagGear, [&](uint64_t d) { return d % 100 == draw; });
      hit_mob(a.w, m, 10, kWeapon0);
      EXPECT_EQ(100 - a.w.mobs.hp[m], below ? 20 : 10) << int{kind} << " draw " << draw;
    }
  }
}

// With an amount of 100 the damage equals g itself, so no rounding draw interferes. Skill power is
// read from the same function the game uses, while Sunder's 700 percent is written out here;
// changing that percentage means changing this test.
TEST(HitMob, SkillHitUsesSkillPowerTimesItsHitPercent) {
  Arena a;
  a.player(0, 1);
  a.w.classes[0].ranks[kSunder] = 1;
  a.w.players[0].bar[0] = kSunder;
  const int32_t g = skill_power(a.w, 0, kSunder) * 700 / 100;
  const size_t m = a.mob(0, 3, 1000000);
  hit_mob(a.w, m, 100, {0, HitKind::Skill, kSunder});  // 100 * g / 100: no rounding left
  EXPECT_EQ(1000000 - a.w.mobs.hp[m], g);
  EXPECT_EQ(a.w.meter_dealt[0][20 + kSunder], static_cast<uint32_t>(g));
}

// A 1-damage hit at 150 % gives 150: 1 dealt and 50 kept. The next hit adds that 50 to its own 150
// and deals 2 with nothing left. Small hits thus get the full bonus over time, without a random
// draw.
TEST(HitMob, DamagePercentCarriesItsRemainder) {
  Arena a;
  a.player(0);
  a.w.boons[0].levels[kBoonBeserk] = 5;  // damage_pct 150
  const size_t m = a.mob(0, 1, 100);
  const int32_t dealt[] = {1, 2, 1};
  const uint8_t rem[] = {50, 0, 50};
  for (int i = 0; i < 3; ++i) {
    const int32_t before = a.w.mobs.hp[m];
    hit_mob(a.w, m, 1, kWeapon0);
    EXPECT_EQ(before - a.w.mobs.hp[m], dealt[i]);
    EXPECT_EQ(a.w.boons[0].damage_remainder, rem[i]);
  }
}

// Might applies without a class. Weapon and Multishot hits rise from 10 to 12, since Multishot
// counts as the weapon path, while Bees still deals a plain 10.
TEST(HitMob, MightRaisesOnlyTheWeaponPath) {
  Arena a;
  a.player(0);
  a.w.classes[0].attrs[kMight] = 4;  // +20 %
  const size_t m = a.mob(0, 1, 1000);
  hit_mob(a.w, m, 10, kWeapon0);
  EXPECT_EQ(a.w.mobs.hp[m], 988);
  hit_mob(a.w, m, 10, {0, HitKind::Boon, kBoonMultishot});
  EXPECT_EQ(a.w.mobs.hp[m], 976);
  hit_mob(a.w, m, 10, {0, HitKind::Boon, kBoonBees});
  EXPECT_EQ(a.w.mobs.hp[m], 966);
}

// A crit adds 100 plus the gear's crit damage of 50, so 10 * 250 / 100 = 25. Savage adds another
// 100 and makes it 35.
TEST(HitMob, GearCritFromTheGearDraw) {
  struct Case {
    bool crit;
    bool savage;
    int32_t dealt;  // 10 * (100 + bonus) / 100 with bonus 0, 150 or 250
  };
  for (const Case c : {Case{false, false, 10}, Case{true, false, 25}, Case{true, true, 35}}) {
    Arena a;
    a.player(0);
    GearStats& g = a.w.gear[0];
    g.crit_chance = 30;
    g.crit_damage = 50;
    if (c.savage) g.legendary_powers = POWER_SAVAGE;
    const size_t m = a.mob(0, 1, 100);
    a.pick_counter(0, m, kHitTagGear, [&](uint64_t d) { return (d % 100 < 30) == c.crit; });
    hit_mob(a.w, m, 10, kWeapon0);
    EXPECT_EQ(100 - a.w.mobs.hp[m], c.dealt);
  }
}

TEST(HitMob, DaggerComboAddsCritChanceAndBoonHitsNeverCrit) {
  Arena a;
  a.player(0).combo = 5;  // counts as 2: +12
  GearStats& g = a.w.gear[0];
  g.weapon_class = kWeaponDagger;  // base 10
  g.boon_damage = 20;
  const size_t m = a.mob(0, 1, 1000);
  // A draw from 10 to 21 misses the dagger's base chance of 10 but falls under 22, so this crit
  // can only come from the combo. The hit deals exactly 20, which also shows that boon_damage
  // leaves weapon hits alone.
  a.pick_counter(0, m, kHitTagGear, [](uint64_t d) { return d % 100 >= 10 && d % 100 < 22; });
  hit_mob(a.w, m, 10, kWeapon0);
  EXPECT_EQ(a.w.mobs.hp[m], 980);  // crit: +100
  // This draw would be a crit for the weapon, so the 12 dealt by the boon, 10 * 120 / 100, shows
  // that its hits ignore the crit chance.
  a.pick_counter(0, m, kHitTagGear, [](uint64_t d) { return d % 100 < 22; });
  hit_mob(a.w, m, 10, {0, HitKind::Boon, kBoonBees});
  EXPECT_EQ(a.w.mobs.hp[m], 968);  // the boon bonus only
}

// The two bonuses are separate factors: 10 * 2.0 * 1.5 = 30, where adding them would give only 25.
// The reaction hit takes neither and deals its raw 10.
TEST(HitMob, WeaponLevelAndAttackDamageMultiply) {
  Arena a;
  a.player(0);
  GearStats& g = a.w.gear[0];
  g.weapon_bonus_pct = 100;
  g.attack_damage = 50;
  const size_t m = a.mob(0, 1, 1000);
  hit_mob(a.w, m, 10, kWeapon0);
  EXPECT_EQ(a.w.mobs.hp[m], 970);  // 10 * 200 * 150 / 10000
  hit_mob(a.w, m, 10, {0, HitKind::Reaction, 2});
  EXPECT_EQ(a.w.mobs.hp[m], 960);
}

TEST(HitMob, ExecutionerGlassEdgeAndOverflowing) {
  Arena a(4, 1);
  a.player(0, 1).resource = 10000;
  a.w.gear[0].legendary_powers = POWER_EXECUTIONER | POWER_GLASS_EDGE | POWER_OVERFLOWING;
  const int32_t full = mob_base_hp(3, floor_scaling(1));
  // One HP under a quarter of the full value for this floor, low enough for Executioner's 200. The
  // mob at full HP gets only Glass Edge's 50 and Overflowing's 30, and the Multishot hit only the
  // 30.
  const size_t low = a.mob(0, 3, full / 4 - 1);
  const size_t high = a.mob(1, 3, full);
  hit_mob(a.w, low, 10, kWeapon0);
  EXPECT_EQ(full / 4 - 1 - a.w.mobs.hp[low], 38);  // +200 +50 +30
  hit_mob(a.w, high, 10, kWeapon0);
  EXPECT_EQ(full - a.w.mobs.hp[high], 18);
  hit_mob(a.w, high, 10, {0, HitKind::Boon, kBoonMultishot});  // neither Executioner nor Glass Edge
  EXPECT_EQ(full - a.w.mobs.hp[high], 18 + 13);
}

// Chances of 100 make both procs certain. A burn never shortens ticks already running, but it does
// take over who is credited, so the old owner 3 loses the remaining 50 ticks to player 0.
TEST(HitMob, BurnAndChillProcs) {
  Arena a;
  a.player(0);
  a.w.gear[0].burn_chance = 100;
  a.w.gear[0].chill_chance = 100;
  const size_t m = a.mob(0, 1, 1000);
  a.w.mobs.dot_ticks[m] = 50;
  a.w.mobs.dot_owner[m] = 3;
  hit_mob(a.w, m, 1, {0, HitKind::Boon, kBoonMultishot});
  EXPECT_EQ(a.w.mobs.dot_ticks[m], 50);  // not lowered, yet now booked to the Multishot row
  EXPECT_EQ(a.w.mobs.dot_owner[m], 0);
  EXPECT_EQ(a.w.mobs.dot_source[m], 1);
  EXPECT_EQ(a.w.mobs.chill[m], 45);
  const size_t n = a.mob(1, 1, 1000);
  hit_mob(a.w, n, 1, {0, HitKind::Skill, kFireBolt});
  EXPECT_EQ(a.w.mobs.dot_ticks[n], 0);  // skills take no weapon procs
}

// Kind 6 lets 6 of 10 through and a shield halves the damage; together they leave 3 of 10. For a
// hit of 1 the result would round down to 0, so it is raised to 1 and no mob becomes immune. A
// fast elite resists nothing.
TEST(HitMob, ResistancesKeepAtLeastOne) {
  struct Case {
    uint8_t kind;
    uint8_t elite;
    int32_t amount;
    int32_t dealt;
  };
  const Case cases[] = {
      {6, 0, 10, 6}, {1, ELITE_SHIELDED | kEliteBase, 10, 5}, {6, ELITE_SHIELDED | kEliteBase, 10, 3},
      {6, ELITE_SHIELDED | kEliteBase, 1, 1}, {1, ELITE_FAST | kEliteBase, 10, 10},
  };
  for (const Case& c : cases) {
    Arena a;
    a.player(0);
    const size_t m = a.mob(0, c.kind, 100);
    a.w.mobs.elite[m] = c.elite;
    hit_mob(a.w, m, c.amount, kWeapon0);
    EXPECT_EQ(100 - a.w.mobs.hp[m], c.dealt) << int{c.kind} << " " << int{c.elite};
  }
}

// The threshold comes from the kind's full HP on this floor, not from the HP the mob was given
// here; 15 % of 14 would be about 2 and would not cull at 4. The culled remainder counts as dealt,
// so the meter shows 14 for a hit of 10. A boss left at 4 HP survives.
TEST(HitMob, ReapersHookCullsBelowFifteenPercentOfOrdinaryMobs) {
  Arena a(4, 1);
  a.player(0);
  a.w.gear[0].relic_kind = RELIC_REAPERS_HOOK;
  const int64_t full = int64_t{MOB_KINDS[1].hp} * floor_hp_pct(1) / 100;  // 30 on floor 1
  ASSERT_EQ(full * 15 % 100, 50);  // 15 % is 4.5 HP: a mob left at 4 is culled, at 5 not
  const size_t culled = a.mob(0, 1, 14);
  EXPECT_TRUE(hit_mob(a.w, culled, 10, kWeapon0));
  EXPECT_EQ(a.count_events(FX_RELIC_CULL), 1u);
  EXPECT_EQ(a.w.meter_dealt[0][0], 14u);
  const size_t kept = a.mob(1, 1, 15);
  EXPECT_FALSE(hit_mob(a.w, kept, 10, kWeapon0));
  EXPECT_EQ(a.w.mobs.hp[kept], 5);
  const size_t boss = a.mob(2, 10, 14);
  EXPECT_FALSE(hit_mob(a.w, boss, 10, kWeapon0));
  EXPECT_EQ(a.count_events(FX_RELIC_CULL), 1u);
}

TEST(HitMob, ReapersHookOnExactlyFifteenPercentDoesNotCull) {
  Arena a(2, 0);  // the town counts as floor 1
  a.player(0);
  a.w.gear[0].relic_kind = RELIC_REAPERS_HOOK;
  ASSERT_EQ(int64_t{MOB_KINDS[5].hp} * floor_hp_pct(1) / 100, 20);  // wisps: 15 % is 3 HP
  // 13 - 10 leaves 3, and 3 * 100 equals 20 * 15, so the comparison has to be strict. The mob left
  // at 2 is culled and ends at exactly 0, unlike an overkill, which leaves HP negative.
  const size_t edge = a.mob(0, 5, 13);
  hit_mob(a.w, edge, 10, kWeapon0);
  EXPECT_EQ(a.w.mobs.hp[edge], 3);
  EXPECT_EQ(a.count_events(FX_RELIC_CULL), 0u);
  const size_t below = a.mob(1, 5, 12);
  EXPECT_TRUE(hit_mob(a.w, below, 10, kWeapon0));
  EXPECT_EQ(a.count_events(FX_RELIC_CULL), 1u);
  EXPECT_EQ(a.w.mobs.hp[below], 0);
}

// Bosses and elites take half as much again, 15 instead of 10. The ordinary mob pays for it: hits
// of 10 and 1 cost it 9 HP together.
TEST(HitMob, HuntersBrand) {
  Arena a;
  a.player(0);
  a.w.gear[0].relic_kind = RELIC_HUNTERS_BRAND;
  const size_t boss = a.mob(0, 11, 100);
  const size_t elite = a.mob(1, 1, 100);
  a.w.mobs.elite[elite] = ELITE_FAST | kEliteBase;
  const size_t plain = a.mob(2, 1, 100);
  hit_mob(a.w, boss, 10, kWeapon0);
  hit_mob(a.w, elite, 10, kWeapon0);
  hit_mob(a.w, plain, 10, kWeapon0);
  hit_mob(a.w, plain, 1, kWeapon0);
  EXPECT_EQ(a.w.mobs.hp[boss], 85);
  EXPECT_EQ(a.w.mobs.hp[elite], 85);
  EXPECT_EQ(a.w.mobs.hp[plain], 91);
}

TEST(HitMob, BloodChaliceHealsThreePercentOfDamageDealt) {
  Arena a;
  PlayerSlot& s = a.player(0);
  s.hp = 50;
  a.w.gear[0].relic_kind = RELIC_BLOOD_CHALICE;
  const size_t m = a.mob(0, 1, 1000);
  hit_mob(a.w, m, 100, kWeapon0);  // x = 3000: exactly 3
  EXPECT_EQ(s.hp, 53);
  const size_t weak = a.mob(1, 1, 20);
  // 20 * 30 = 600 is less than one HP in thousandths, so it becomes a 600 in 1000 chance of
  // healing 1. The draw is fixed below 600 to make that point certain.
  a.pick_counter(0, weak, kHitTagChalice, [](uint64_t d) { return d % 1000 < 600; });
  hit_mob(a.w, weak, 100, kWeapon0);  // only the 20 HP left count: x = 600
  EXPECT_EQ(s.hp, 54);
  s.downed = true;
  hit_mob(a.w, m, 100, kWeapon0);
  EXPECT_EQ(s.hp, 54);
}

// 300 * 2 = 600 thousandths heal nothing yet and are kept. The second hit brings them to 1200,
// which heals 1 and keeps 200. A downed player neither heals nor saves up healing for later.
TEST(HitMob, LeechBoonStealsPerMilleWithItsRemainder) {
  Arena a;
  PlayerSlot& s = a.player(0);
  s.hp = 50;
  a.w.boons[0].levels[kBoonLeech] = 1;  // 2 per mille
  const size_t m = a.mob(0, 1, 100000);
  hit_mob(a.w, m, 300, kWeapon0);
  EXPECT_EQ(s.hp, 50);
  EXPECT_EQ(a.w.boons[0].leech_remainder, 600);
  hit_mob(a.w, m, 300, kWeapon0);
  EXPECT_EQ(s.hp, 51);
  EXPECT_EQ(a.w.boons[0].leech_remainder, 200);
  s.downed = true;
  hit_mob(a.w, m, 300, kWeapon0);
  EXPECT_EQ(a.w.boons[0].leech_remainder, 200);  // no remainder while it cannot heal
}

TEST(HitMob, SkillGemsOfTheFirstBarSlotHoldingTheSkill) {
  Arena a;
  PlayerSlot& s = a.player(0);  // no class: the skill deals its raw amount
  s.hp = 90;
  // Gems belong to bar slots while a hit names only its skill, so the slot has to be searched for.
  // Fire Bolt sits in slots 1 and 2, and the first match decides, which makes the gems of slot 1
  // count.
  s.bar = {kArc, kFireBolt, kFireBolt, kNoSkill};
  auto& gems = a.w.classes[0].gems;
  gems[1][kGemLeech] = 1;
  gems[1][kGemFrost] = 2;
  gems[1][kGemVenom] = 1;
  gems[2][kGemFire] = 5;  // the second slot with the skill is not read
  const size_t m = a.mob(0, 1, 1000);
  hit_mob(a.w, m, 50, {0, HitKind::Skill, kFireBolt});
  EXPECT_EQ(s.hp, 93);  // 50 * 60 / 1000
  EXPECT_EQ(a.last_event(FX_HEAL)->a, 3);
  EXPECT_EQ(a.w.mobs.chill[m], 60);
  EXPECT_EQ(a.w.mobs.dot_ticks[m], 30);
  EXPECT_EQ(a.w.mobs.dot_source[m], 20 + kFireBolt);
}

// Unlike the burn proc from gear, which takes over a running burn, the gem leaves such a mob
// entirely alone: ticks and source stay as they were. Two gem levels light the fresh mob for 60
// ticks.
TEST(HitMob, FireGemOnlyLightsAnUnburntMob) {
  Arena a;
  a.player(0).bar[0] = kMeteor;
  a.w.classes[0].gems[0][kGemFire] = 2;
  const size_t lit = a.mob(0, 1, 1000);
  a.w.mobs.dot_ticks[lit] = 5;
  a.w.mobs.dot_source[lit] = 9;
  const size_t fresh = a.mob(1, 1, 1000);
  hit_mob(a.w, lit, 1, {0, HitKind::Skill, kMeteor});
  hit_mob(a.w, fresh, 1, {0, HitKind::Skill, kMeteor});
  EXPECT_EQ(a.w.mobs.dot_ticks[lit], 5);
  EXPECT_EQ(a.w.mobs.dot_source[lit], 9);
  EXPECT_EQ(a.w.mobs.dot_ticks[fresh], 60);
}

// The neighbours stand 40, 60 and 71 px away, and only the nearest is struck, never the mob that
// was hit. The arc's 30 damage goes to reaction row 71 + 5 = 76 rather than to the skill's row,
// and the event runs from the struck mob to the target's x.
TEST(HitMob, StormGemArcsToTheNearestOtherMob) {
  Arena a;
  a.player(0).bar[3] = kArc;
  a.w.classes[0].gems[3][kGemStorm] = 2;
  const size_t m = a.mob(0, 1, 1000, 100, 100);
  const size_t near = a.mob(1, 1, 1000, 140, 100);
  a.mob(2, 1, 1000, 160, 100);
  a.mob(3, 1, 1000, 100, 171);  // beyond 70 px
  build_mob_grid(a.w);           // the arc searches the tick's mob grid
  hit_mob(a.w, m, 50, {0, HitKind::Skill, kArc});
  EXPECT_EQ(a.w.mobs.hp[near], 1000 - 30);  // 50 * 2 * 30 / 100
  EXPECT_EQ(a.w.mobs.hp[2], 1000);
  EXPECT_EQ(a.w.meter_dealt[0][71 + 5], 30u);
  const GameEvent* e = a.last_event(FX_LIGHTNING);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->x, a.w.mobs.x[m]);
  EXPECT_EQ(e->a, 140 * kPx);
  EXPECT_EQ(a.w.mobs.alive[m], 1);
}

}  // namespace
}  // namespace zun
