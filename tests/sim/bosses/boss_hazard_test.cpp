/*
 * Checks the hazards that boss moves put down: their place, size, countdown and damage, and what
 * they do to players and to the boss when they resolve. Most tests build a world, force a move
 * with start_move or a near target, and read the busy hazards back in slot order. One
 * behaviour_tick runs the behaviour and then the boss phase, so a hazard has already lost a tick
 * when it is first seen. Random spots are worked out again from the seed, the floor and the tick,
 * so the order of the draws is part of what is tested.
 */
#include <gtest/gtest.h>

#include "sim/stats/balance.hpp"
#include "tests/sim/bosses/boss_fixture.hpp"

namespace zun {
namespace {

using namespace testing;

const Vec2 kBossAt{mid(20), mid(20)};
// Sequence moves are tested with the target out here, 100 px away; the moves for close range use a
// target at 30 px.
const Vec2 kFar{mid(20) + px(100), mid(20)};

// Slot order equals placing order as long as the table began empty, because add_hazard fills the
// lowest free slot. The tests that index the result rely on this.
std::vector<BossHazard> busy(const World& w) {
  std::vector<BossHazard> out;
  for (const BossHazard& h : w.boss.hazards)
    if (h.ticks_left != 0) out.push_back(h);
  return out;
}

// Starts move `seq_index` of the boss's current sequence at the next tick.
void start_move(World& w, uint16_t seq_index, Vec2 target = kFar) {
  // Marked as woken by hand, or step_boss would do its waking work in the same tick, with its
  // event and its cooldown of 30.
  w.boss.woken = 1;
  w.boss.max_hp = 1000;
  w.boss.sequence = seq_index;
  // Holds back the close-range move, which could otherwise start in place of the one asked for.
  w.boss.close_cooldown = 100;
  behaviour_tick(w, kBossAt, target);
}

// The base is rounded before the modifier is applied, and the second step cuts off: 2808 / 100
// rounds to 28, then 28 * 135 / 100 = 37.8 gives 37. Scaling before rounding would give 38. On
// floor 1 the base is the kind's own 12.
TEST(BossHazards, DamageBaseFollowsFloorScaleAndBrittleHorde) {
  World w = boss_world(BOSS_EMBER_TYRANT, kBossFull);
  EXPECT_EQ(boss_damage_base(w, BOSS_EMBER_TYRANT), 28);  // (216 * 13 + 50) / 100
  w.floor_info.modifier = MOD_BRITTLE_HORDE;
  EXPECT_EQ(boss_damage_base(w, BOSS_EMBER_TYRANT), 37);  // 28 * 135 / 100
  w.floor = 1;
  w.floor_info.modifier = kNoModifier;
  EXPECT_EQ(boss_damage_base(w, BOSS_GRAVEWRIGHT), 12);
}

// Covers the limits of the tick count and the choice of slot. Ticks are held within 1 to 255: a 0
// would mark the slot as free, and 300 cut down to a byte would become 44.
TEST(BossHazards, AddHazardTakesTheLowestFreeSlotAndDropsWhenFull) {
  World w = boss_world(BOSS_GRAVEWRIGHT, kBossFull);
  add_hazard(w, kHazardDisc, 1, 2, 3, 4, 0, 0, 0, 5, 0);
  EXPECT_EQ(w.boss.hazards[0].ticks_left, 1);  // ticks raised to 1
  EXPECT_EQ(w.boss.hazards[0].total_ticks, 1);
  add_hazard(w, kHazardRing, 1, 2, 3, 4, 0, 0, 300, 5, 0);
  EXPECT_EQ(w.boss.hazards[1].ticks_left, 255);
  // Frees slot 0 while slot 1 stays busy, so the next hazard has to go back to the lower slot
  // instead of after the last one.
  w.boss.hazards[0].ticks_left = 0;
  add_hazard(w, kHazardLine, 7, 8, 9, 10, 181, -181, 12, 11, 0);
  // The values differ from each other so that swapped fields show up. Damage comes before the
  // direction in the struct but after the ticks in the call, and the tick count fills both
  // ticks_left and total_ticks.
  EXPECT_EQ(w.boss.hazards[0], (BossHazard{7, 8, 9, 10, 11, 181, -181, kHazardLine, 12, 12, 0}));
  for (size_t i = 2; i < kBossHazards; ++i) add_hazard(w, kHazardDisc, 0, 0, 1, 0, 0, 0, 9, 1, 0);
  // With the table full, the dropped hazard may not change anything in the boss state, so the
  // whole of it is compared.
  const BossState before = w.boss;
  add_hazard(w, kHazardDisc, 5, 5, 1, 0, 0, 0, 9, 1, 0);
  EXPECT_EQ(w.boss, before);
}

// The margin widens each shape on all its sides, and the edge itself counts as inside. The cases
// come in pairs one pixel apart around those edges.
TEST(BossHazards, ShapesHaveASixPixelMargin) {
  struct Case {
    BossHazard h;
    int32_t u_px, v_px;  // player offset from the hazard
    bool inside;
  };
  // Radius 49 plus 6 reaches 55. Off the axes, (39, 38) has a squared distance of 2965 and is
  // inside 55 * 55 = 3025, while (39, 40) has 3121 and is outside.
  const BossHazard disc{0, 0, px(49), 0, 1, 0, 0, kHazardDisc, 1, 1, 0};
  // The second size is the width of the band, measured inwards: 98 - 24 = 74, so with the margin
  // the ring covers 68 to 104 px and its middle is free of harm.
  const BossHazard ring{0, 0, px(98), px(24), 1, 0, 0, kHazardRing, 1, 1, 0};
  // The line starts at the hazard and runs 100 px along its direction, with 12 as half its width.
  // With the margin it covers -6 to 106 along and 18 to either side.
  const BossHazard line{0, 0, px(100), px(12), 1, 256, 0, kHazardLine, 1, 1, 0};
  // Directions have length 256, so a diagonal has 181 on both axes. The point (60, 30) lies about
  // 21 px off this line and misses the 18, while (60, 45) lies about 11 px off and is inside.
  const BossHazard diag{0, 0, px(100), px(12), 1, 181, 181, kHazardLine, 1, 1, 0};
  const Case cases[] = {
      {disc, 55, 0, true},   {disc, 56, 0, false},  {disc, 0, -55, true},  {disc, 39, 38, true},
      {disc, 39, 40, false}, {ring, 104, 0, true},  {ring, 105, 0, false}, {ring, 68, 0, true},
      {ring, 67, 0, false},  {ring, 0, 80, true},   {line, -6, 0, true},   {line, -7, 0, false},
      {line, 106, 0, true},  {line, 107, 0, false}, {line, 50, 18, true},  {line, 50, -19, false},
      {diag, 50, 50, true},  {diag, 60, 45, true},  {diag, 45, 60, true},  {diag, 60, 30, false},
      {diag, 10, 60, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hazard_contains(c.h, px(c.u_px), px(c.v_px)), c.inside)
        << int(c.h.kind) << " at " << c.u_px << "," << c.v_px;
}

TEST(BossHazards, ResolvingDiscHurtsPlayersInsideAndWhiffsTheUntouchable) {
  World w = boss_world(BOSS_GRAVEWRIGHT, kBossFull);
  w.boss.woken = 1;
  w.boss.max_hp = 1000;
  put_player(w, 0, kBossAt.x + px(55), kBossAt.y);             // inside by the margin
  put_player(w, 1, kBossAt.x + px(56), kBossAt.y);             // just outside
  put_player(w, 2, kBossAt.x, kBossAt.y).untouchable = 3;      // dodging
  put_player(w, 3, kBossAt.x, kBossAt.y).hidden = 10;          // hidden: ignored
  put_player(w, 4, kBossAt.x, kBossAt.y).downed = true;        // down: ignored
  // Two ticks, so the first step_boss only counts down and the second one resolves.
  add_hazard(w, kHazardDisc, kBossAt.x, kBossAt.y, px(49), 0, 0, 0, 2, 10, 0);
  step_boss(w);
  EXPECT_EQ(w.players[0].hp, 100);  // one tick left
  EXPECT_EQ(w.boss.hazards[0].ticks_left, 1);
  w.tick += 1;
  step_boss(w);
  EXPECT_EQ(w.boss.hazards[0].ticks_left, 0);
  EXPECT_EQ(w.players[0].hp, 90);
  EXPECT_EQ(w.players[1].hp, 100);
  EXPECT_EQ(w.players[2].hp, 100);
  EXPECT_EQ(w.players[3].hp, 100);
  EXPECT_EQ(w.players[4].hp, 100);
  // Exactly one: the hidden and the downed player stand in the blast as well but cause no whiff.
  ASSERT_EQ(count_events(w, FX_WHIFF), 1u);
  ASSERT_EQ(count_events(w, FX_BOSS_BLAST), 1u);
  // The blast is pushed ahead of the whiff it causes, so the event order is checked too.
  const GameEvent& blast = w.events[0];
  EXPECT_EQ(blast.kind, FX_BOSS_BLAST);
  // The event gives the radius in pixels, not in the 256ths of a pixel that the hazard uses.
  EXPECT_EQ(blast.a, 49);
  EXPECT_EQ(blast.b, kHazardDisc);
  const GameEvent& whiff = w.events[1];
  EXPECT_EQ(whiff.kind, FX_WHIFF);
  EXPECT_EQ(whiff.player, 2);
}

TEST(BossHazards, GraveBlastIsADiscUnderTheBossSizedByTier) {
  for (const uint8_t tier : {kBossHerald, kBossFull}) {
    World w = boss_world(BOSS_GRAVEWRIGHT, tier);
    const Vec2 near{kBossAt.x + px(30), kBossAt.y};
    guarded_player(w, 0, near.x, near.y);
    // No start_move here: the target at 30 px is what makes the boss choose its close-range move.
    behaviour_tick(w, kBossAt, near);
    ASSERT_EQ(w.boss.move, kMoveGraveBlast);
    const auto hs = busy(w);
    ASSERT_EQ(hs.size(), 1u);
    EXPECT_EQ(hs[0].kind, kHazardDisc);
    EXPECT_EQ(hs[0].x, kBossAt.x);
    // The herald's size equals 85 % of the full one, cut off: 58 * 85 / 100 = 49.
    EXPECT_EQ(hs[0].a, px(tier == kBossHerald ? 49 : 58));
    EXPECT_EQ(hs[0].total_ticks, 27);
    EXPECT_EQ(hs[0].ticks_left, 26);  // the boss phase of the same tick counted once
    EXPECT_EQ(hs[0].damage, 57);      // 26 * 220 / 100
  }
}

// Discs for players come first, in slot order and without the hidden one, and the extra ones
// follow. The indexes below depend on that order.
TEST(BossHazards, BoneRainPutsDiscsUnderThePlayersThenAroundTheBoss) {
  World w = boss_world(BOSS_GRAVEWRIGHT, kBossFull);
  guarded_player(w, 0, kFar.x, kFar.y);
  guarded_player(w, 2, kBossAt.x - px(80), kBossAt.y);
  put_player(w, 1, kBossAt.x, kBossAt.y + px(50)).hidden = 4;  // hidden: no disc
  start_move(w, 0);
  ASSERT_EQ(w.boss.move, kMoveBoneRain);
  const auto hs = busy(w);
  ASSERT_EQ(hs.size(), 6u);  // two players, four extra
  EXPECT_EQ(hs[0].x, kFar.x);
  EXPECT_EQ(hs[1].x, kBossAt.x - px(80));
  for (size_t i = 0; i < hs.size(); ++i) {
    EXPECT_EQ(hs[i].kind, kHazardDisc);
    EXPECT_EQ(hs[i].a, px(26));
    EXPECT_EQ(hs[i].damage, 36);  // 26 * 140 / 100
    // Each disc lands 3 ticks after the one before: 36, 39 and so on up to 51 for the sixth.
    EXPECT_EQ(hs[i].total_ticks, 36 + 3 * i);
    if (i >= 2) {
      EXPECT_LE(std::abs(hs[i].x - kBossAt.x), px(150));
      EXPECT_LE(std::abs(hs[i].y - kBossAt.y), px(150));
      EXPECT_EQ((hs[i].x - kBossAt.x) % 256, 0);  // whole pixels
    }
  }
  // The first extra disc from the move's own stream: two values, each a draw over 301 offsets.
  const uint64_t k = fold(fold(keyed(w.config.seed, kBossMoveTag), kBossFloor), w.tick);
  // A draw of 0 to 300 less 150 gives an offset of -150 to 150 px, and the factor 256 keeps it on
  // whole pixels. The tick in the key is still the one the move began in, since nothing has
  // advanced it since.
  const int32_t ex = kBossAt.x - px(150) + static_cast<int32_t>(range_of(mix(k + kGamma), 301)) * 256;
  // The second value of the stream belongs to y. Swapping the two draws would move the discs to
  // other spots.
  const int32_t ey = kBossAt.y - px(150) + static_cast<int32_t>(range_of(mix(k + 2 * kGamma), 301)) * 256;
  // Tile check: the arena is 40 tiles (640 px) wide, the boss at 328 px, so every try lands on the map.
  EXPECT_EQ(hs[2].x, ex);
  EXPECT_EQ(hs[2].y, ey);
}

TEST(BossHazards, BoneRainInPhaseTwoPlacesEightExtra) {
  World w = boss_world(BOSS_GRAVEWRIGHT, kBossFull);
  guarded_player(w, 0, kFar.x, kFar.y);
  // In phase two the sequence has Bone Rain at index 1, where phase one has the raise.
  w.boss.second_phase = 1;
  start_move(w, 1);
  ASSERT_EQ(w.boss.move, kMoveBoneRain);
  // One disc for the only player plus eight extra.
  EXPECT_EQ(busy(w).size(), 9u);
}

TEST(BossHazards, RandomSpotsOnlyOnFloorTiles) {
  // Walls everywhere but a 3x3 pocket round the boss: each rise lands in the pocket or is skipped.
  World w = boss_world(BOSS_GRAVEWRIGHT, kBossFull);
  // 15 px to the right is still tile 21, the edge of the pocket, so the player stands on open
  // floor.
  guarded_player(w, 0, kBossAt.x + px(15), kBossAt.y);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x)
      if (std::abs(x - 20) > 1 || std::abs(y - 20) > 1) wall(w, x, y);
  start_move(w, 1);
  ASSERT_EQ(w.boss.move, BOSS_MOVE_RAISE);
  // The count hangs on draws fixed by seed, floor and tick, so it repeats from run to run. The
  // bounds ask only that some rises found a floor tile and some gave up.
  const size_t placed = busy(w).size();
  EXPECT_GE(placed, 1u);
  EXPECT_LT(placed, 5u);  // some of the five ran out of tries
  for (const BossHazard& h : busy(w)) {
    EXPECT_EQ(h.kind, kHazardRise);
    EXPECT_EQ(w.grid.tile_at(h.x, h.y), kTileFloor);
    EXPECT_EQ(h.a, px(9));
    EXPECT_EQ(h.total_ticks, 24);
    EXPECT_EQ(h.damage, 0);
    // This is the mob kind that the rise will bring up when it resolves.
    EXPECT_EQ(h.extra, 6);  // shellbacks from floor 9 on
  }
}

TEST(BossHazards, WithFortyBusyHazardsBoneRainPlacesNothingAndStillRunsItsCourse) {
  World w = boss_world(BOSS_GRAVEWRIGHT, kBossFull);
  guarded_player(w, 0, kFar.x, kFar.y);
  // At 200 ticks none of these runs out within the 31 ticks of this test, so no slot comes free
  // for the move.
  for (size_t i = 0; i < kBossHazards; ++i) add_hazard(w, kHazardDisc, 0, 0, px(1), 0, 0, 0, 200, 1, 0);
  const auto hazards = w.boss.hazards;
  start_move(w, 0);
  ASSERT_EQ(w.boss.move, kMoveBoneRain);
  // Each slot lost just its one tick, so the move neither replaced nor restarted a hazard.
  for (size_t i = 0; i < kBossHazards; ++i) EXPECT_EQ(w.boss.hazards[i].ticks_left, hazards[i].ticks_left - 1);
  // The move is still running 29 ticks after its start and ends on the next one, the same as if
  // its discs had been placed.
  for (int t = 0; t < 29; ++t) behaviour_tick(w, kBossAt, kFar);
  EXPECT_EQ(w.boss.move, kMoveBoneRain);
  behaviour_tick(w, kBossAt, kFar);
  EXPECT_EQ(w.boss.move, 0);
}

TEST(BossHazards, DeathRingsResolveOutwardInTurn) {
  for (const uint8_t tier : {kBossHerald, kBossFull}) {
    World w = boss_world(BOSS_GRAVEWRIGHT, tier);
    guarded_player(w, 0, kFar.x, kFar.y);
    // Set for both tiers, to show that the flag alone doesn't give a herald the phase-two moves.
    w.boss.second_phase = 1;
    start_move(w, 0);
    if (tier == kBossHerald) {
      EXPECT_EQ(w.boss.move, kMoveBoneRain);  // a herald keeps its phase-1 sequence
      continue;
    }
    ASSERT_EQ(w.boss.move, kMoveDeathRings);
    const auto hs = busy(w);
    ASSERT_EQ(hs.size(), 3u);
    // With a width of 24 the bands are 28 to 52, 74 to 98 and 120 to 144 px. Even with the 6 px
    // margin, 10 px stay free between neighbours, and the rings land 12 ticks apart.
    const int32_t outer[] = {52, 98, 144};
    const uint8_t ticks[] = {30, 42, 54};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(hs[i].kind, kHazardRing);
      EXPECT_EQ(hs[i].a, px(outer[i]));
      EXPECT_EQ(hs[i].b, px(24));
      EXPECT_EQ(hs[i].total_ticks, ticks[i]);
      EXPECT_EQ(hs[i].damage, 44);  // 26 * 170 / 100
    }
  }
}

TEST(BossHazards, FlameRaysStopShortOfWalls) {
  struct Case {
    uint8_t tier;
    bool phase2;
    size_t rays;
    int32_t open_px;
  };
  for (const Case c : {Case{kBossHerald, false, 4, 144}, Case{kBossFull, false, 4, 170}, Case{kBossFull, true, 8, 170}}) {
    World w = boss_world(BOSS_EMBER_TYRANT, c.tier);
    const Vec2 near{kBossAt.x, kBossAt.y - px(30)};
    guarded_player(w, 0, near.x, near.y);
    for (int32_t y = 0; y < 40; ++y) wall(w, 25, y);  // x 400 px; the boss stands at 328 px
    w.boss.second_phase = c.phase2 ? 1 : 0;
    behaviour_tick(w, kBossAt, near);
    ASSERT_EQ(w.boss.move, kMoveFlameRays);
    const auto hs = busy(w);
    ASSERT_EQ(hs.size(), c.rays);
    // +x first: the sample at 72 px is the first in the wall column, so 64 px.
    EXPECT_EQ(hs[0].dx, 256);
    EXPECT_EQ(hs[0].a, px(64));
    EXPECT_EQ(hs[1].dx, -256);
    // Nothing blocks this side, so the ray keeps its full length. 170 is not a multiple of the 8
    // px step, so the length is not cut back to the last sample at 168.
    EXPECT_EQ(hs[1].a, px(c.open_px));
    EXPECT_EQ(hs[2].dy, 256);
    EXPECT_EQ(hs[3].dy, -256);
    EXPECT_EQ(hs[3].a, px(c.open_px));
    for (const BossHazard& h : hs) {
      EXPECT_EQ(h.kind, kHazardLine);
      EXPECT_EQ(h.b, px(c.tier == kBossHerald ? 10 : 12));
      EXPECT_EQ(h.total_ticks, 26);
      EXPECT_EQ(h.damage, 50);  // 28 * 180 / 100
    }
    if (c.rays == 8) {
      // Phase two adds the diagonals after the four straight rays, with 181 on each axis to keep
      // the length close to 256.
      EXPECT_EQ(hs[4].dx, 181);
      EXPECT_EQ(hs[4].dy, 181);
      EXPECT_EQ(hs[7].dx, -181);
      EXPECT_EQ(hs[7].dy, 181);
    }
  }
}

TEST(BossHazards, BlockedFirstSampleGivesAnEightPixelRay) {
  World w = boss_world(BOSS_EMBER_TYRANT, kBossFull);
  const Vec2 near{kBossAt.x, kBossAt.y - px(30)};
  guarded_player(w, 0, near.x, near.y);
  wall(w, 21, 20);  // the sample 8 px to +x is at 336 px, tile 21
  behaviour_tick(w, kBossAt, near);
  ASSERT_EQ(w.boss.move, kMoveFlameRays);
  // No sample was clear, which would leave a length of 0, yet the ray still gets one step.
  EXPECT_EQ(busy(w)[0].a, px(8));
}

TEST(BossHazards, GoreLineAndDash) {
  struct Case {
    uint8_t tier;
    bool wall;
    int32_t len_px;
  };
  for (const Case c : {Case{kBossFull, false, 230}, Case{kBossHerald, false, 195}, Case{kBossFull, true, 64}}) {
    World w = boss_world(BOSS_EMBER_TYRANT, c.tier);
    guarded_player(w, 0, kFar.x, kFar.y);
    if (c.wall)
      for (int32_t y = 0; y < 40; ++y) wall(w, 25, y);
    start_move(w, 0);
    ASSERT_EQ(w.boss.move, BOSS_MOVE_GORE);
    const auto hs = busy(w);
    ASSERT_EQ(hs.size(), 1u);
    EXPECT_EQ(hs[0].kind, kHazardLine);
    EXPECT_EQ(hs[0].a, px(c.len_px));
    EXPECT_EQ(hs[0].b, px(c.tier == kBossHerald ? 12 : 15));
    EXPECT_EQ(hs[0].total_ticks, 28);
    EXPECT_EQ(hs[0].damage, 64);  // 28 * 230 / 100
    // For this move the aim holds a speed per tick and not a place: the line's length spread over
    // six ticks, so a line cut short by a wall gives a slower dash that still ends within it.
    EXPECT_EQ(w.boss.aim_x, px(c.len_px) / 6);
    // The dash: move ticks 22..27 (before the tick's count) run at the gore speed.
    const Vec2 chase{99, 99};
    for (uint16_t t = 0; t < 36; ++t) {
      w.boss.move_tick = t;
      // Neither the distance of 0 nor the chase speed may show through: during the move the result
      // is the dash or a standstill.
      const Vec2 v = boss_velocity(w, 0, chase);
      const bool dash = t >= 22 && t <= 27;
      EXPECT_EQ(v, (dash ? Vec2{w.boss.aim_x, 0} : Vec2{})) << t;
    }
  }
}

// The limit is compared squared and is strict: one unit under it the boss stands still, exactly on
// it the boss still walks. A running move such as the leap gives no walking speed even at twice
// that distance.
TEST(BossHazards, IdleBossStopsShortOfItsTarget) {
  for (const uint8_t tier : {kBossHerald, kBossFull}) {
    World w = boss_world(BOSS_MIRE_QUEEN, tier);
    const int64_t s = px(tier == kBossHerald ? 33 : 36);
    const Vec2 chase{123, -7};
    EXPECT_EQ(boss_velocity(w, s * s - 1, chase), Vec2{});
    EXPECT_EQ(boss_velocity(w, s * s, chase), chase);
    w.boss.move = BOSS_MOVE_LEAP;
    EXPECT_EQ(boss_velocity(w, s * s * 4, chase), Vec2{});
  }
}

TEST(BossHazards, LeapLandsTheBossOnTheChosenPlayer) {
  for (const bool blocked : {false, true}) {
    World w = boss_world(BOSS_MIRE_QUEEN, kBossFull);
    guarded_player(w, 0, kFar.x, kFar.y);
    const Vec2 other{kBossAt.x, kBossAt.y - px(120)};
    guarded_player(w, 3, other.x, other.y);
    start_move(w, 1);
    ASSERT_EQ(w.boss.move, BOSS_MOVE_LEAP);
    const uint64_t k = fold(fold(keyed(w.config.seed, kBossMoveTag), kBossFloor), w.tick);
    // The draw picks from the list of two candidates, so 1 means the second of them, who sits in
    // slot 3, and not player 1.
    const Vec2 chosen = range_of(mix(k + kGamma), 2) == 0 ? kFar : other;
    EXPECT_EQ(w.boss.aim_x, chosen.x);
    EXPECT_EQ(w.boss.aim_y, chosen.y);
    const auto hs = busy(w);
    ASSERT_EQ(hs.size(), 1u);
    EXPECT_EQ(hs[0].x, chosen.x);
    EXPECT_EQ(hs[0].a, px(50));
    EXPECT_EQ(hs[0].damage, 50);  // 22 * 230 / 100
    // Walled only after the leap has begun, so the landing has to look at the tile again when it
    // happens.
    if (blocked) wall(w, tile_of(chosen.x), tile_of(chosen.y));
    for (int t = 0; t < 33; ++t) behaviour_tick(w, kBossAt, kFar);
    EXPECT_EQ(busy(w).size(), 0u);
    // behaviour_tick passes kBossAt along but never writes it to the row, so a changed position
    // can only come from the landing. When the tile is blocked the boss stays put, though the
    // blast still goes off.
    EXPECT_EQ(boss_pos(w), blocked ? kBossAt : chosen) << blocked;
    const GameEvent& e = w.events.newest();
    ASSERT_EQ(e.kind, FX_BOSS_BLAST);
    EXPECT_EQ(e.b, 65536);
  }
}

// One player gives three discs, landing 4 ticks apart. The ones at index 1 and 2 are scattered up
// to 90 px around the aim, here the player's spot, unlike Bone Rain, which scatters around the
// boss.
TEST(BossHazards, EmberRainCentresItsExtraDiscsOnTheAim) {
  World w = boss_world(BOSS_EMBER_TYRANT, kBossFull);
  guarded_player(w, 0, kFar.x, kFar.y);
  start_move(w, 1);
  ASSERT_EQ(w.boss.move, kMoveEmberRain);
  const auto hs = busy(w);
  ASSERT_EQ(hs.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(hs[i].a, px(30));
    EXPECT_EQ(hs[i].total_ticks, 40 + 4 * i);
    EXPECT_EQ(hs[i].damage, 44);  // 28 * 160 / 100
  }
  EXPECT_LE(std::abs(hs[1].x - kFar.x), px(90));
  EXPECT_LE(std::abs(hs[2].y - kFar.y), px(90));
}

}  // namespace
}  // namespace zun
