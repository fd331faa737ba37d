/*
 * Checks the two projectile tables of the world: bolts, which players shoot at mobs, and spits,
 * which fly at players. A spawn call fills a free row, and the phase call then moves the live rows
 * one step and settles hits, walls and lifetime. A row with life 0 is free, so ending a projectile
 * means clearing its life while its other fields stay readable. Positions are in units of 256 to
 * the pixel and directions have length 256, so a step is direction x speed / 256.
 */
#include "sim/combat/projectiles.hpp"

#include <gtest/gtest.h>

#include "sim/boons/boon_table.hpp"
#include "sim/combat/weapons.hpp"
#include "sim/combat/weapon_fixture.hpp"

namespace zun {
namespace {

using namespace combat_test;

// The source column is 0 for a primary shot and source_id + 1 for a secondary one, so id 0 stays
// distinct from the weapon itself: a secondary shot with id 0 stores 1. Pierce is 1 for a fireball
// and 3 for the other kinds.
TEST(SpawnBolt, FillsTheLowestFreeSlotByKind) {
  World w = arena(0);
  struct Case {
    uint8_t kind;
    bool secondary;
    uint8_t source_id;
    int32_t vx;
    int16_t life;
    uint8_t pierce, source;
  };
  const Case cases[] = {
      {BOLT_FIREBALL, true, 1, 2218, 30, 1, 2},
      {BOLT_ARROW, false, 0, 3157, 18, 3, 0},
      {BOLT_ARROW_CHARGED, true, 0, 4096, 18, 3, 1},
      {BOLT_ARROW_FULL, false, 0, 5120, 18, 3, 0},
      // Kinds without a row of their own fly at the default speed and life.
      {0, false, 0, 3584, 18, 3, 0},
      {5, true, 2, 3584, 18, 3, 3},
      {255, false, 0, 3584, 18, 3, 0},
  };
  uint32_t slot = 0;
  for (const Case& c : cases) {
    const BoltSpawn s = spawn_bolt(w, 2, kMid, kMid + 5, 256, 0, c.kind, c.secondary, c.source_id);
    ASSERT_TRUE(s.placed);
    EXPECT_EQ(s.slot, slot);
    EXPECT_EQ(w.bolts.vx[slot], c.vx);
    EXPECT_EQ(w.bolts.vy[slot], 0);
    EXPECT_EQ(w.bolts.life[slot], c.life);
    EXPECT_EQ(w.bolts.pierce[slot], c.pierce);
    EXPECT_EQ(w.bolts.source[slot], c.source);
    EXPECT_EQ(w.bolts.owner[slot], 2);
    EXPECT_EQ(w.bolts.prev_y[slot], kMid + 5);
    ++slot;
  }
  // A negative direction truncates toward zero.
  const BoltSpawn s = spawn_bolt(w, 0, kMid, kMid, -181, 181, BOLT_ARROW, false, 0);
  EXPECT_EQ(w.bolts.vx[s.slot], -2232);  // -181 * 3157 / 256 = -2232.05
  // Clearing life is all it takes to free a row; the next spawn picks row 1 ahead of the unused
  // rows at the end.
  w.bolts.life[1] = 0;
  EXPECT_EQ(spawn_bolt(w, 0, kMid, kMid, 256, 0, BOLT_ARROW, false, 0).slot, 1u);
}

// A failed spawn returns kBoltSlots as its slot, one past the last row, so a caller must look at
// placed before indexing with it.
TEST(SpawnBolt, TheHundredAndNinetyThirdIsNotPlaced) {
  World w = arena(0);
  for (uint32_t i = 0; i < kBoltSlots; ++i) ASSERT_TRUE(spawn_bolt(w, 0, kMid, kMid, 256, 0, BOLT_ARROW, false, 0).placed);
  const BoltSpawn s = spawn_bolt(w, 0, kMid, kMid, 256, 0, BOLT_ARROW, false, 0);
  EXPECT_FALSE(s.placed);
  EXPECT_EQ(s.slot, kBoltSlots);
}

// Flies bolts one tick at a time, with their owner standing 100 px to the left of the centre. The
// grid is filed again before each phase, because mobs placed or knocked back since the last tick
// would otherwise be looked up at their old places.
class Bolts : public ::testing::Test {
 protected:
  World w = arena(8);
  void SetUp() override { place_player(w, 0, kMid - 100 * kPx, kMid); }
  void fly() {
    build_mob_grid(w);
    phase_bolts(w);
    w.tick += 1;
  }
};

// Reach is tested at the arrow's new position. Row 3 is only 2 px away, nearer than rows 1 and 2
// at 4 px, yet it is spared: candidates are taken in row order until the pierce count runs out,
// which also ends the arrow.
TEST_F(Bolts, AnArrowPiercesUpToThreeMobsInOneTick) {
  const int32_t at = kMid + 3157;  // where the arrow is after one tick
  place_mob(w, 0, at, kMid);
  place_mob(w, 1, at + 4 * kPx, kMid);
  place_mob(w, 2, at, kMid - 4 * kPx);
  place_mob(w, 3, at + 2 * kPx, kMid);
  place_mob(w, 4, at + 11 * kPx, kMid);  // beyond 10 px
  spawn_bolt(w, 0, kMid, kMid, 256, 0, BOLT_ARROW, false, 0);
  fly();
  for (uint32_t m = 0; m < 3; ++m) EXPECT_EQ(w.mobs.hp[m], 86) << m;  // fists' row: 100 % of 14
  EXPECT_EQ(w.mobs.hp[3], 100);
  EXPECT_EQ(w.mobs.hp[4], 100);
  EXPECT_EQ(w.bolts.life[0], 0);
  EXPECT_EQ(w.mobs.x[0], at + 6 * kPx);  // a goblin's knock-back along the flight
  EXPECT_EQ(count_events(w, FX_SPARK), 3u);
  EXPECT_EQ(last_event(w, FX_SPARK)->a, 256);
}

// The arrow stands at 3157 units after one tick and at 6314 after two, so the mob at 4736 is about
// 6 px from it both times, within 10 px. The row remembered in hits prevents a second hit, and
// pierce falls just once, from 3 to 2.
TEST_F(Bolts, AMobIsNeverHitTwiceByTheSameArrow) {
  place_mob(w, 0, kMid + 4736, kMid, 100, 3);  // an ogre (knock-back 1 px) in reach on two ticks
  spawn_bolt(w, 0, kMid, kMid, 256, 0, BOLT_ARROW, false, 0);
  fly();
  fly();
  EXPECT_EQ(w.mobs.hp[0], 86);
  EXPECT_EQ(w.bolts.pierce[0], 2);
  EXPECT_EQ(w.bolts.hits[0][0], 0u);
  EXPECT_EQ(w.bolts.hits[0][1], kNoMobHit);
}

TEST_F(Bolts, ArrowDamageFollowsTheOwnersCurrentWeaponRow) {
  struct Case {
    uint8_t weapon;
    uint8_t kind;
    int32_t damage;
  };
  // Hammer's row: 70 % and 220 % of 36; bow: 70 % and 230 % of 18.
  for (const Case c : {Case{WEAPON_HAMMER, BOLT_ARROW, 25}, Case{WEAPON_HAMMER, BOLT_ARROW_FULL, 79},
                       Case{WEAPON_BOW, BOLT_ARROW, 13}, Case{WEAPON_BOW, BOLT_ARROW_FULL, 41}}) {
    w = arena(1);
    // The new arena has no player in it, so the owner must be placed again.
    SetUp();
    w.gear[0].weapon_class = c.weapon;
    place_mob(w, 0, kMid + bolt_speed(c.kind), kMid, 500, 10);  // a boss: no knock-back
    spawn_bolt(w, 0, kMid, kMid, 256, 0, c.kind, false, 0);
    fly();
    EXPECT_EQ(500 - w.mobs.hp[0], c.damage) << int(c.weapon) << " " << int(c.kind);
    EXPECT_EQ(w.mobs.x[0], kMid + bolt_speed(c.kind));
  }
}

TEST_F(Bolts, WallsStopArrowsAndSecretEntrancesTakeOneHit) {
  w.grid.tiles[w.grid.index(17, 16)] = kTileWall;
  w.floor_info.secrets.push_back(SecretWall{0, 0, 0, 0, 17, 16, 1, 0});
  spawn_bolt(w, 0, kMid + 8 * kPx, kMid, 256, 0, BOLT_ARROW, false, 0);
  spawn_bolt(w, 0, kMid + 8 * kPx, kMid + 256, 256, 0, BOLT_ARROW, false, 0);
  fly();
  EXPECT_EQ(w.bolts.life[0], 0);
  EXPECT_EQ(w.bolts.life[1], 0);
  // A stopped bolt keeps the position it had before the blocked step.
  EXPECT_EQ(w.bolts.x[0], kMid + 8 * kPx);
  EXPECT_EQ(w.secret_stages[0], 2);  // each bolt into the entrance hits it once
  w.secret_stages[0] = 3;            // an open secret takes no more hits
  spawn_bolt(w, 0, kMid + 8 * kPx, kMid, 256, 0, BOLT_ARROW, false, 0);
  fly();
  EXPECT_EQ(w.secret_stages[0], 3);
}

// The last tick of life still moves the arrow, so it covers 18 full steps, about 222 px.
TEST_F(Bolts, AnArrowLivesEighteenTicks) {
  spawn_bolt(w, 0, 2 * kUnitsPerTile, kMid, 256, 0, BOLT_ARROW, false, 0);
  for (int t = 0; t < 17; ++t) fly();
  EXPECT_EQ(w.bolts.life[0], 1);
  fly();
  EXPECT_EQ(w.bolts.life[0], 0);
  EXPECT_EQ(w.bolts.x[0], 2 * kUnitsPerTile + 18 * 3157);
}

// The burst is centred on the bolt, not on the mob it touched, and its 24 px radius takes in the
// mob at 20 px but not the one at 30 px.
TEST_F(Bolts, AFireballBurstsOnTheFirstMobItTouches) {
  const int32_t at = kMid + 2218;
  place_mob(w, 0, at + 5 * kPx, kMid);
  place_mob(w, 1, at + 20 * kPx, kMid);
  place_mob(w, 2, at + 30 * kPx, kMid);
  spawn_bolt(w, 0, kMid, kMid, 256, 0, BOLT_FIREBALL, true, kBoonFireball);
  fly();
  EXPECT_EQ(w.bolts.life[0], 0);
  const GameEvent* e = last_event(w, FX_BURST);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->a, 24);
  EXPECT_EQ(e->x, at);
  EXPECT_EQ(w.mobs.hp[0], 96);  // base 4 on the town's floor scale
  EXPECT_EQ(w.mobs.hp[1], 96);
  EXPECT_EQ(w.mobs.hp[2], 100);
  EXPECT_EQ(w.mobs.dot_ticks[1], 10);
  EXPECT_EQ(w.mobs.dot_source[1], 2);
  EXPECT_EQ(w.mobs.x[1], at + 30 * kPx);  // pushed 10 px
}

TEST_F(Bolts, FireballsBurstAtWallsAndAtTheEndOfTheirLife) {
  w.grid.tiles[w.grid.index(17, 16)] = kTileWall;
  spawn_bolt(w, 0, kMid + 4 * kPx, kMid, 256, 0, BOLT_FIREBALL, true, kBoonFireball);
  spawn_bolt(w, 0, 2 * kUnitsPerTile, 4 * kUnitsPerTile, 256, 0, BOLT_FIREBALL, true, kBoonFireball);
  fly();
  ASSERT_EQ(count_events(w, FX_BURST), 1u);
  EXPECT_EQ(last_event(w, FX_BURST)->x, kMid + 4 * kPx);  // its last free position
  // Starts at 1 because the fly above was the first of the fireball's 30 ticks. This one flies
  // along tile row 4, clear of the wall in row 16.
  for (int t = 1; t < 30; ++t) fly();
  ASSERT_EQ(count_events(w, FX_BURST), 2u);
  EXPECT_EQ(last_event(w, FX_BURST)->x, 2 * kUnitsPerTile + 30 * 2218);
  EXPECT_EQ(w.bolts.life[1], 0);
}

// Calls the burst directly on a bolt row filled by hand, so the grid has to be built here. 6 x 180
// / 100 = 10.8 is cut to 10, and a small burst deals half, 5. Mob 0 is 39 px from the side bursts,
// outside their 23 px, and takes only the first.
TEST_F(Bolts, FireballDamageScalesWithFloorAndLevelAndInfernoAddsThreeBursts) {
  w.floor = 5;
  w.boons[0].levels[kBoonFireball] = 5;  // r = 39 px, base (5 + 1) / 3 + 4 = 6, x 180 % = 10
  w.boons[0].evolutions = 1;
  place_mob(w, 0, kMid, kMid, 100, 10);
  place_mob(w, 1, kMid - 39 * kPx, kMid);  // pushed 10 px, then inside the small burst to the left
  w.bolts.x[0] = kMid;
  w.bolts.y[0] = kMid;
  w.bolts.owner[0] = 0;
  w.bolts.kind[0] = BOLT_FIREBALL;
  w.bolts.life[0] = 3;
  build_mob_grid(w);
  burst_fireball(w, 0);
  ASSERT_EQ(count_events(w, FX_BURST), 4u);
  EXPECT_EQ(w.events[0].a, 39);
  EXPECT_EQ(w.events[1].a, 23);  // 39 * 60 / 100
  EXPECT_EQ(w.events[2].x, kMid - 39 * kPx);
  EXPECT_EQ(w.mobs.hp[0], 90);
  EXPECT_EQ(w.mobs.hp[1], 100 - 10 - 5);
  // Just the 10 px of the main burst: the small one does not push.
  EXPECT_EQ(w.mobs.x[1], kMid - 49 * kPx);
  EXPECT_EQ(w.bolts.life[0], 0);
}

class Spit : public ::testing::Test {
 protected:
  World w = arena(0);
};

// Five pixels are 1280 units, so 54 ticks of life carry a glob 270 px.
TEST_F(Spit, SpawnAimsFivePixelsATickAndReportsIt) {
  spawn_spit(w, kMid, kMid, 0, -256, 7);
  EXPECT_EQ(w.spits.vy[0], -1280);
  EXPECT_EQ(w.spits.life[0], 54);
  EXPECT_EQ(w.spits.damage[0], 7);
  const GameEvent* e = last_event(w, FX_SPIT);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->b, -256);
  EXPECT_EQ(e->player, kNoPlayer);
  for (uint32_t i = 1; i < kSpitSlots; ++i) spawn_spit(w, kMid, kMid, 256, 0, 1);
  const size_t events = w.events.size();
  spawn_spit(w, kMid, kMid, 256, 0, 1);  // the table is full: dropped without a word
  EXPECT_EQ(w.events.size(), events);
}

// All three stand where the glob arrives after one step. Passing a player by does not spend the
// glob, so the third takes the hit. The pop event has a = 1 for a player and 0 for a wall.
TEST_F(Spit, PassesHiddenAndUntouchablePlayersAndHitsTheNext) {
  for (uint8_t p = 0; p < 3; ++p) place_player(w, p, kMid + 5 * kPx, kMid);
  w.players[0].hidden = 3;
  w.players[1].untouchable = 2;
  spawn_spit(w, kMid, kMid, 256, 0, 6);
  phase_spits(w);
  EXPECT_EQ(w.players[0].hp, 100);
  EXPECT_EQ(w.players[1].hp, 100);
  EXPECT_EQ(w.players[2].hp, 94);
  EXPECT_EQ(w.spits.life[0], 0);
  const GameEvent* e = last_event(w, FX_GLOB_POP);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->a, 1);
  EXPECT_EQ(e->x, kMid + 5 * kPx);
}

// A guard blocks the damage but still spends the glob, unlike hidden or untouchable, which let it
// fly on.
TEST_F(Spit, AGuardedPlayerUsesTheGlobUp) {
  place_player(w, 0, kMid + 5 * kPx, kMid);
  w.players[0].guard_until = w.tick + 3;
  spawn_spit(w, kMid, kMid, 256, 0, 6);
  phase_spits(w);
  EXPECT_EQ(w.players[0].hp, 100);
  EXPECT_EQ(w.spits.life[0], 0);
}

// The first step to 7 px is free; the second would end at 12 px, inside the wall, so the pop is
// reported from 7 px.
TEST_F(Spit, WallsPopTheGlobWhereItWas) {
  w.grid.tiles[w.grid.index(17, 16)] = kTileWall;
  spawn_spit(w, kMid + 2 * kPx, kMid, 256, 0, 6);
  phase_spits(w);
  EXPECT_EQ(w.spits.x[0], kMid + 7 * kPx);
  phase_spits(w);
  EXPECT_EQ(w.spits.life[0], 0);
  const GameEvent* e = last_event(w, FX_GLOB_POP);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->a, 0);
  EXPECT_EQ(e->x, kMid + 7 * kPx);
}

}  // namespace
}  // namespace zun
