/*
 * Checks how zones are stored, walked and ticked. The walk and list tests add marked zones by hand
 * and watch their order, the limit of 64 and the removals, while the mob searches are compared
 * with a plain scan over the mobs. The tests of the kinds cast a skill with a rune in a fresh
 * Arena, and many of them tick to just before an effect is due, check that nothing happened, then
 * tick once more. Results are read from the mobs' damage, chill and damage-over-time counters, the
 * player's hp and the zones left. Positions are in 1/256 px.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "sim/class/class_tables.hpp"
#include "tests/sim/class/skill_arena.hpp"

namespace zun {
namespace {

using skilltest::Arena;
using skilltest::kCx;
using skilltest::kCy;
using testing::px;

// ---- the walk ----

Zone numbered(int32_t id) {
  Zone z;
  z.damage = id;  // the zone's name in these tests
  // Long enough that no zone runs out during a test by itself; a test about expiry sets its own
  // life.
  z.life = 100;
  z.kind = kZoneSmoke;
  return z;
}

// Records ids in the order the zones acted, so a test can compare the exact sequence as well as
// look for repeats.
struct WalkLog {
  std::vector<int32_t> acted;
  bool ok_once() const {
    // Sorts a copy, because acted must keep the walk's order; after sorting, a zone that acted
    // twice shows up as two equal neighbours. An empty log passes.
    std::vector<int32_t> s = acted;
    std::sort(s.begin(), s.end());
    return std::adjacent_find(s.begin(), s.end()) == s.end();
  }
};

// The eviction shifts the other 63 zones down one place while the walk stands on the first. A walk
// that simply went on to the next index would miss zone 1.
TEST(ZoneWalk, AZoneThatEvictsItselfIsGoneAndNoOtherIsSkipped) {
  Arena a;
  for (int32_t i = 0; i < 64; ++i) add_zone(a.w, numbered(i));
  WalkLog log;
  walk_zones(
      a.w,
      [&](World& w, Zone& z, uint16_t) {
        log.acted.push_back(z.damage);
        if (z.damage == 0) add_zone(w, numbered(100));  // a full list: zone 0 itself goes
        return false;
      },
      [](World&, const Zone&) {});
  std::vector<int32_t> want;
  for (int32_t i = 0; i < 64; ++i) want.push_back(i);
  // A zone added during the walk still acts in that same walk, after the older ones.
  want.push_back(100);
  EXPECT_EQ(log.acted, want);
  ASSERT_EQ(a.w.zones.size(), 64u);
  EXPECT_EQ(a.w.zones.front().damage, 1);
  EXPECT_EQ(a.w.zones.back().damage, 100);
  for (const Zone& z : a.w.zones) {
    // The walk's per-zone mark must be cleared on all survivors, including the one added midway,
    // or a later walk would start from stale marks.
    EXPECT_EQ(z.walk, kWalkNone);
    EXPECT_EQ(z.age, 1);  // every survivor was written back once
  }
}

TEST(ZoneWalk, EvictionsOfDoneZonesAndRemovalsThatAddKeepTheOrder) {
  // Zone 5 adds to the full list (zone 0, done, goes); zone 9 is removed and its removal adds another;
  // zone 20 removes zone 30 before it acts.
  Arena a;
  for (int32_t i = 0; i < 64; ++i) add_zone(a.w, numbered(i));
  WalkLog log;
  walk_zones(
      a.w,
      [&](World& w, Zone& z, uint16_t) {
        log.acted.push_back(z.damage);
        if (z.damage == 5) add_zone(w, numbered(200));
        // Erases straight from the list, without going through the walk's own removal. Zone 30
        // lies ahead of zone 20, so it must never act, and the zones behind it move down without
        // being skipped.
        if (z.damage == 20)
          std::erase_if(w.zones, [](const Zone& q) { return q.damage == 30; });
        // Returning true asks the walk to remove this zone, after which the second callback runs
        // for it.
        return z.damage == 9;
      },
      [&](World& w, const Zone& z) {
        if (z.damage == 9) {
          add_zone(w, numbered(201));
          add_zone(w, numbered(202));  // the list is full again: zone 1 goes
        }
      });
  // Checked apart from the order, so that a zone acting twice after a shift is reported as such.
  EXPECT_TRUE(log.ok_once());
  std::vector<int32_t> want;
  for (int32_t i = 0; i < 64; ++i)
    if (i != 30) want.push_back(i);
  for (int32_t id : {200, 201, 202}) want.push_back(id);
  EXPECT_EQ(log.acted, want);
  // Counted through: 64, still 64 after 200 pushes out 0, 63 without 9, 64 with 201, 64 after 202
  // pushes out 1, 63 without 30. Zone 9 must be out of the list before its removal callback adds,
  // or 201 would already evict and the total would be 62.
  EXPECT_EQ(a.w.zones.size(), 63u);
}

// ---- the list ----

TEST(Zones, TheSixtyFifthZoneRemovesTheOldestOfAnyone) {
  Arena a;
  testing::put_player(a.w, 3, kCx, kCy);
  Zone first = numbered(0);
  // A different owner from the later zones, which shows that the limit counts the whole list and
  // spares nobody's oldest zone.
  first.owner = 3;
  add_zone(a.w, first);
  for (int32_t i = 1; i < 65; ++i) add_zone(a.w, numbered(i));
  ASSERT_EQ(a.w.zones.size(), 64u);
  EXPECT_EQ(a.w.zones.front().damage, 1);
  EXPECT_EQ(a.w.zones.back().damage, 64);
}

TEST(Zones, AgeAndExpire) {
  Arena a;
  Zone z = numbered(1);
  // Two ticks of life: the first leaves 1, and the second removes the zone rather than keeping it
  // at 0.
  z.life = 2;
  add_zone(a.w, z);
  a.zone_tick();
  ASSERT_EQ(a.w.zones.size(), 1u);
  EXPECT_EQ(a.w.zones[0].age, 1);
  EXPECT_EQ(a.w.zones[0].life, 1);
  a.zone_tick();
  EXPECT_TRUE(a.w.zones.empty());
}

TEST(Zones, RegroupKeepsPresentOwnersMinionsAroundThem) {
  Arena a;
  a.cast(kRaiseDead);      // three skeletons of player 0
  a.cast(kSmokeBomb);      // a cloud: removed
  testing::put_player(a.w, 2, kCx, kCy);
  add_skeleton_zone(a.w, 2, 0, 0, 1);
  a.w.players[2].present = false;  // its skeleton goes
  regroup_minions(a.w);
  // Five zones went in: three skeletons, a cloud and the absent player's skeleton. The last two
  // are dropped.
  ASSERT_EQ(a.w.zones.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // Gives directions 1, 4 and 7 for the three skeletons, spreading them around the owner at 18
    // px.
    const Vec2 d = kDirections[(1 + 3 * i) % 8];
    EXPECT_EQ(a.w.zones[i].x, kCx + d.x * 18);
    EXPECT_EQ(a.w.zones[i].y, kCy + d.y * 18);
  }
}

// ---- mob searches ----

TEST(Zones, NearestMobWithinMatchesAScan) {
  Arena a;
  testing::wall(a.w, 34, 32);
  uint64_t state = 12345;
  for (uint32_t i = 0; i < 40; ++i) {
    // Unsigned arithmetic wraps, so the fixed seed gives the same mobs on each run. The offsets
    // come from the higher bits, since the low bits of such a generator repeat after short
    // periods.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    a.mob(static_cast<int32_t>((state >> 33) % 300) - 150, static_cast<int32_t>((state >> 45) % 300) - 150);
  }
  a.grid();
  // Offsets stay within 150 px per axis, at most about 212 px in all, so at 400 distance excludes
  // nobody and just the line of sight matters.
  for (int32_t r : {10, 50, 100, 170, 400}) {
    std::optional<uint32_t> want;
    int64_t best = 0;
    for (uint32_t m = 0; m < 40; ++m) {
      const int64_t d = dist2(a.w.mobs.x[m], a.w.mobs.y[m], kCx, kCy);
      // The product starts as int64_t because 400 px is 102400 units, whose square does not fit 32
      // bits. A mob exactly at the radius counts as inside.
      if (d > int64_t{r} * 256 * r * 256 || !a.w.grid.line_clear(kCx, kCy, a.w.mobs.x[m], a.w.mobs.y[m])) continue;
      // The strict comparison keeps the earlier row on equal distances, the same tie rule the
      // search must follow.
      if (!want || d < best) want = m, best = d;
    }
    EXPECT_EQ(nearest_mob_within(a.w, kCx, kCy, r), want) << r;
    EXPECT_EQ(any_mob_within(a.w, kCx, kCy, r), !mobs_near(a.w, kCx, kCy, r, 1, false).empty()) << r;
  }
}

TEST(Zones, NearestMobWithinTiesGoToTheLowerRow) {
  // Equal distances on opposite sides, so whichever cell the rings visit first, row 0 must win.
  for (const bool swapped : {false, true}) {
    Arena a;
    // Offsets of 30 and 40 px put both mobs exactly 50 px away.
    a.mob(swapped ? -30 : 30, swapped ? -40 : 40);
    a.mob(swapped ? 30 : -30, swapped ? 40 : -40);
    a.grid();
    EXPECT_EQ(nearest_mob_within(a.w, kCx, kCy, 100), std::optional<uint32_t>{0}) << swapped;
  }
}

// ---- what each kind does ----

TEST(ZoneKinds, BoltFliesAndBurstsOnAMobAWallOrItsLastTick) {
  {
    Arena a;
    const uint32_t m = a.mob(60, 0);
    a.cast(kFireBolt);
    for (int i = 0; i < 4; ++i) a.zone_tick();  // 44 px: still 16 px short
    EXPECT_EQ(a.dealt(m), 0);
    a.zone_tick();  // 55 px: within 11 px
    EXPECT_EQ(a.dealt(m), 12);
    EXPECT_EQ(a.w.mobs.dot_ticks[m], 40);
    EXPECT_EQ(a.last(FX_SKILL_BLAST).a, 36);
    EXPECT_TRUE(a.w.zones.empty());
  }
  {
    Arena a;
    testing::wall(a.w, 35, 32);  // from 560 px; the bolt starts at 520 px
    a.cast(kFireBolt, 2);        // Inferno: 1689 units a tick, a 54 px burst
    // The wall is 40 px or 10240 units away. Six steps reach 10134, and the seventh would reach
    // 11823, inside it, so the bolt bursts on the seventh tick from where the sixth left it.
    for (int i = 0; i < 7; ++i) a.zone_tick();
    EXPECT_TRUE(a.w.zones.empty());
    EXPECT_EQ(a.last(FX_SKILL_BLAST).x, kCx + 6 * 1689);  // the last free point
    EXPECT_EQ(a.last(FX_SKILL_BLAST).a, 54);
  }
  {
    Arena a;
    a.cast(kFireBolt);
    for (int i = 0; i < 23; ++i) a.zone_tick();
    EXPECT_EQ(a.count(FX_SKILL_BLAST), 0u);
    a.zone_tick();  // its 24th tick
    EXPECT_EQ(a.count(FX_SKILL_BLAST), 1u);
    // On its last tick the bolt still moves before it bursts, so the blast lies 24 steps out, not
    // 23.
    EXPECT_EQ(a.last(FX_SKILL_BLAST).x, kCx + 24 * 2816);
  }
}

TEST(ZoneKinds, MeteorStrikesOnceWhenItsLifeRunsOut) {
  for (uint8_t rune : {0, 2}) {
    Arena a;
    const uint32_t m = a.mob(160, 0);
    a.cast(kMeteor, rune);
    for (int i = 0; i < 20; ++i) a.zone_tick();
    EXPECT_EQ(a.dealt(m), 0);
    a.zone_tick();
    EXPECT_EQ(a.dealt(m), 40);
    // Rune 2 trades the damage over time for an equally long chill; the hit itself stays 40.
    EXPECT_EQ(a.w.mobs.dot_ticks[m], rune == 2 ? 0 : 75);
    EXPECT_EQ(a.w.mobs.chill[m], rune == 2 ? 75 : 0);
    EXPECT_EQ(a.w.mobs.x[m], kCx + px(174));  // knocked 14 px from the mark
    EXPECT_TRUE(a.w.zones.empty());
  }
}

TEST(ZoneKinds, BlizzardStrikesEveryTenTicksAndIceStormFollows) {
  // Rune, mob offset in px, expected damage. The cloud lies 140 px out, or on the player with rune
  // 1. Rune 2 doubles the damage but no longer reaches 70 px from the centre, only the mob at 30.
  for (const auto& [rune, ox, dealt] : std::vector<std::tuple<uint8_t, int32_t, int32_t>>{
           {0, 140 + 70, 5}, {2, 140 + 70, 0}, {2, 140 + 30, 10}, {1, 70, 5}}) {
    Arena a;
    const uint32_t m = a.mob(ox, 0);
    a.cast(kBlizzard, rune);
    for (int i = 0; i < 9; ++i) a.zone_tick();
    EXPECT_EQ(a.dealt(m), 0);
    a.zone_tick();
    // The rune is a uint8_t, which a stream would print as a character, hence the int.
    EXPECT_EQ(a.dealt(m), dealt) << int(rune);
    EXPECT_EQ(a.w.mobs.chill[m], dealt > 0 ? 30 : 0) << int(rune);
  }
  Arena a;
  a.cast(kBlizzard, 1);
  a.player().x += px(30);
  a.zone_tick();
  EXPECT_EQ(a.w.zones[0].x, a.player().x);
  a.player().downed = true;
  a.zone_tick();
  EXPECT_TRUE(a.w.zones.empty());
}

TEST(ZoneKinds, ThunderstormCyclesItsTargetsByAge) {
  Arena a;
  const uint32_t n = a.mob(40, 0);
  const uint32_t f = a.mob(-100, 0);
  a.cast(kThunderstorm);
  std::vector<int32_t> seen;
  for (int i = 0; i < 21; ++i) {
    // Strikes are found by comparing the damage before and after each tick, which gives their
    // order as well as the totals: 0 stands for the near mob, 1 for the far one.
    const int32_t before_n = a.dealt(n), before_f = a.dealt(f);
    a.zone_tick();
    if (a.dealt(n) != before_n) seen.push_back(0);
    if (a.dealt(f) != before_f) seen.push_back(1);
  }
  // Ages 7, 14, 21: candidates (near, far), number (age / 7) mod 2.
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 0, 1}));
  EXPECT_EQ(a.dealt(n), 20);
  EXPECT_EQ(a.dealt(f), 40);
  a.player().downed = true;
  a.zone_tick();
  EXPECT_TRUE(a.w.zones.empty());
}

TEST(ZoneKinds, EyeOfTheStormStaysAndStrikesEveryFiveTicks) {
  Arena a;
  const uint32_t m = a.mob(140 + 100, 0);
  a.cast(kThunderstorm, 1);
  // Moving the player after the cast tells a fixed storm from one that follows its owner.
  a.player().x -= px(50);
  for (int i = 0; i < 5; ++i) a.zone_tick();
  EXPECT_EQ(a.w.zones[0].x, kCx + px(140));
  EXPECT_EQ(a.dealt(m), 20);
}

TEST(ZoneKinds, TrapArmsForElevenPhasesThenSprings) {
  for (uint8_t rune : {0, 2}) {
    Arena a;
    const uint32_t m = a.mob(10, 0);
    a.cast(kBladeTrap, rune);
    // The mob stands in reach from the start, so what holds the trap back is its arming time.
    for (int i = 0; i < 11; ++i) a.zone_tick();
    EXPECT_EQ(a.dealt(m), 0);
    a.zone_tick();
    EXPECT_EQ(a.dealt(m), 25) << int(rune);
    EXPECT_EQ(a.w.mobs.dot_ticks[m], rune == 2 ? 0 : 30);
    EXPECT_EQ(a.w.mobs.chill[m], rune == 2 ? 45 : 0);
    // Rune 2 also throws the mob 40 px outward, from 10 to 50; without it the mob stays put.
    EXPECT_EQ(a.w.mobs.x[m], kCx + px(rune == 2 ? 50 : 10));
    EXPECT_TRUE(a.w.zones.empty());
  }
}

TEST(ZoneKinds, SpinFollowsItsOwnerAndCutsEverySixTicks) {
  Arena a;
  a.cast(kWhirlwind);
  const uint32_t m = a.mob(100, 0);
  // The owner moves after the cast, so the cut must be made from the new place, 50 px from the
  // mob.
  a.player().x += px(50);
  for (int i = 0; i < 6; ++i) a.zone_tick();
  EXPECT_EQ(a.dealt(m), 6);
  a.player().present = false;
  a.zone_tick();
  EXPECT_TRUE(a.w.zones.empty());
}

TEST(ZoneKinds, SmokeChillsAndChokes) {
  // Rune, mob offset in px, expected chill, expected damage over time. Rune 0 reaches 60 but not
  // 80, rune 1 adds the choking, and rune 2 widens the cloud to reach 100.
  for (const auto& [rune, ox, chill, dot] : std::vector<std::tuple<uint8_t, int32_t, uint8_t, uint8_t>>{
           {0, 60, 20, 0}, {0, 80, 0, 0}, {1, 60, 20, 16}, {2, 100, 20, 0}}) {
    Arena a;
    const uint32_t m = a.mob(ox, 0);
    a.cast(kSmokeBomb, rune);
    for (int i = 0; i < 7; ++i) a.zone_tick();
    EXPECT_EQ(a.w.mobs.chill[m], 0);
    a.zone_tick();
    EXPECT_EQ(a.w.mobs.chill[m], chill) << int(rune);
    EXPECT_EQ(a.w.mobs.dot_ticks[m], dot) << int(rune);
  }
}

TEST(ZoneKinds, FlaskLandsAtTheAimAfterTwelveTicks) {
  Arena a;
  const uint32_t m = a.mob(150 + 40, 0);
  a.cast(kPlagueFlask);
  for (int i = 0; i < 12; ++i) a.zone_tick();
  // The flask is not removed on landing: the same zone stays, with its speed at zero, as the pool.
  ASSERT_EQ(a.w.zones.size(), 1u);
  EXPECT_EQ(a.w.zones[0].x, kCx + px(150));
  EXPECT_EQ(a.w.zones[0].vx, 0);
  EXPECT_EQ(a.last(FX_SKILL_BLAST).a, 62);
  EXPECT_EQ(a.w.mobs.dot_ticks[m], 0);  // a pool does not poison on landing
  for (int i = 0; i < 10; ++i) a.zone_tick();
  EXPECT_EQ(a.w.mobs.dot_ticks[m], 20);  // age 22
  // The pool sets the damage-over-time counter and deals nothing directly.
  EXPECT_EQ(a.dealt(m), 0);

  Arena v;
  const uint32_t k = v.mob(150 + 40, 0);
  v.cast(kPlagueFlask, 1);
  for (int i = 0; i < 12; ++i) v.zone_tick();
  // With rune 1 the landing itself hits and poisons, and no pool is left behind.
  EXPECT_EQ(v.dealt(k), 40);
  EXPECT_EQ(v.w.mobs.dot_ticks[k], 20);
  EXPECT_TRUE(v.w.zones.empty());
}

TEST(ZoneKinds, VinesHoldAtAgesOneAndEleven) {
  // Rune, mob offset in px, damage per hold. Rune 1 doubles the 3 to 6, and rune 2 reaches the 90
  // px that rune 0 misses.
  for (const auto& [rune, ox, per] : std::vector<std::tuple<uint8_t, int32_t, int32_t>>{
           {0, 140 + 60, 3}, {1, 140 + 60, 6}, {0, 140 + 90, 0}, {2, 140 + 90, 3}}) {
    Arena a;
    const uint32_t m = a.mob(ox, 0);
    a.cast(kEntangle, rune);
    a.zone_tick();
    EXPECT_EQ(a.dealt(m), per) << int(rune);
    EXPECT_EQ(a.w.mobs.chill[m], per > 0 ? 24 : 0);
    for (int i = 0; i < 10; ++i) a.zone_tick();
    EXPECT_EQ(a.dealt(m), 2 * per) << int(rune);
  }
}

TEST(ZoneKinds, GroveHealsEveryFifteenTicksAndThornsCut) {
  Arena a;
  // Below full health, so that the healing has room to show.
  a.player().hp = 50;
  const uint32_t m = a.mob(80, 0);
  a.cast(kGrove, 1);
  for (int i = 0; i < 14; ++i) a.zone_tick();
  EXPECT_EQ(a.player().hp, 50);
  a.zone_tick();
  EXPECT_EQ(a.player().hp, 53);  // (3 x 100 + 50) / 100
  EXPECT_EQ(a.dealt(m), 4);
}

TEST(ZoneKinds, SkeletonWalksToItsMobAndStrikes) {
  Arena a;
  const uint32_t m = a.mob(100, 0);
  a.cast(kRaiseDead, 1);  // one skeleton at 18 px down-right, first attack ready
  // A copy, because the tick overwrites the zone and the expected step is worked out from its old
  // place.
  const Zone start = a.w.zones[0];
  a.zone_tick();
  const Zone& z = a.w.zones[0];
  // 3.5 px along the unit offset to the mob.
  const Vec2 u = normalize256(int64_t{a.w.mobs.x[m]} - start.x, int64_t{a.w.mobs.y[m]} - start.y);
  // The unit vector has length 256, so 896 / 256 scales it to 896 units, or 3.5 px, a tick.
  EXPECT_EQ(z.vx, u.x * 896 / 256);
  EXPECT_EQ(z.vy, u.y * 896 / 256);
  EXPECT_EQ(z.x, start.x + z.vx);
  EXPECT_EQ(z.side, heading_octant(int64_t{a.w.mobs.x[m]} - start.x, int64_t{a.w.mobs.y[m]} - start.y));
  // Stops on the very tick of the first strike, so the timer below is read freshly set. The cap of
  // 40 ends the loop if no strike comes.
  for (int i = 0; i < 40 && a.dealt(m) == 0; ++i) a.zone_tick();
  EXPECT_EQ(a.dealt(m), 20);
  EXPECT_EQ(a.w.zones[0].timer, 18);
  EXPECT_EQ(a.w.zones[0].vx, 0);
}

TEST(ZoneKinds, SkeletonStrikesEveryEighteenTicks) {
  Arena a;
  const uint32_t m = a.mob(10, 0);  // within the 19 px of a skeleton at the centre
  add_skeleton_zone(a.w, 0, kCx, kCy, 5);
  std::vector<uint32_t> strikes;
  for (int i = 0; i < 60; ++i) {
    const int32_t before = a.dealt(m);
    a.zone_tick();
    if (a.dealt(m) != before) strikes.push_back(a.w.tick);
  }
  // With a period of 18, 60 ticks hold at least three strikes even if the first comes as late as
  // tick 18, so there are gaps to compare.
  ASSERT_GE(strikes.size(), 3u);
  for (size_t i = 1; i < strikes.size(); ++i) EXPECT_EQ(strikes[i] - strikes[i - 1], 18u) << i;
  EXPECT_EQ(a.dealt(m), 5 * static_cast<int32_t>(strikes.size()));
}

TEST(ZoneKinds, FallenSkeletonsGoAndCorpseExplosionBursts) {
  for (uint8_t rune : {0, 2}) {
    Arena a;
    a.cast(kRaiseDead, rune);
    // This reference is good just until the tick below, which takes the zone out of the list.
    Zone& z = a.w.zones[0];
    z.health = 0;
    const uint32_t m = a.mob(0, 0);
    testing::put_mob(a.w, m, 0, z.x + px(40), z.y);
    a.w.mobs.hp[m] = skilltest::kMobHp;
    a.zone_tick();
    EXPECT_EQ(a.zones_of(kZoneSkeleton).size(), 2u);
    EXPECT_EQ(a.dealt(m), rune == 2 ? 15 : 0);  // 15 in the town
    // The cast already makes one blast effect of its own, so a corpse's burst shows as more than
    // one.
    EXPECT_EQ(a.count(FX_SKILL_BLAST) > 1, rune == 2);
  }
  Arena a;
  a.cast(kRaiseDead, 2);
  a.player().present = false;  // the owner left: its skeletons go without bursting
  a.zone_tick();
  EXPECT_TRUE(a.w.zones.empty());
  EXPECT_EQ(a.count(FX_SKILL_BLAST), 1u);
}

TEST(ZoneKinds, WraithsOrbitShootAndSiphon) {
  Arena a;
  a.player().hp = 50;
  const uint32_t m = a.mob(120, 0);
  a.cast(kSummonWraiths, 1);
  a.zone_tick();
  // Age 1: heading 1 (side 0) and 129 (side 1); a quarter of the way to the 26 px orbit point.
  const Vec2 o0 = direction_vector(1, 26), o1 = direction_vector(129, 26);
  EXPECT_EQ(a.w.zones[0].x, kCx + o0.x / 4);
  EXPECT_EQ(a.w.zones[1].y, kCy + o1.y / 4);
  EXPECT_EQ(a.dealt(m), 10);  // the first shot at once
  EXPECT_EQ(a.player().hp, 51);
  EXPECT_EQ(a.w.zones[0].timer, 27);
  for (int i = 0; i < 12; ++i) a.zone_tick();
  EXPECT_EQ(a.dealt(m), 20);  // the second wraith 12 ticks later
  a.player().downed = true;
  for (int i = 0; i < 30; ++i) a.zone_tick();
  EXPECT_EQ(a.w.zones.size(), 2u);  // kept while the owner is down, but no more healing
  EXPECT_EQ(a.player().hp, 52);
  // 43 ticks in all: with a 27-tick wait the first wraith shoots at 1 and 28, the second at 13 and
  // 40, four shots of 10. The last two came while the owner was down and healed nothing, so hp
  // stays at 52.
  EXPECT_EQ(a.dealt(m), 40);

  Arena b;
  const uint32_t k = b.mob(120, 0);
  b.cast(kSummonWraiths, 2);
  b.zone_tick();
  EXPECT_EQ(b.w.mobs.chill[k], 30);
}

}  // namespace
}  // namespace zun
