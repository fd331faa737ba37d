#include <gtest/gtest.h>

#include "sim/boons/boon_table.hpp"
#include "sim/tick/tick.hpp"
#include "tests/sim/mobs/mob_arena.hpp"

namespace zun {
namespace {

using testing::arena;
using testing::count_events;
using testing::mid;
using testing::mob_tick;
using testing::put_mob;
using testing::put_player;
using testing::px;

constexpr uint8_t kGoblin = 0, kSlime = 7, kToad = 8, kBoar = 9;
// Speeds in units a tick: goblin 42 px/s, toad 36, boar 30; a wind-up divides by 120 instead of 30.
constexpr int32_t kGoblinStep = 42 * 256 / 30;          // 358
constexpr int32_t kGoblinWindupStep = 42 * 256 / 120;   // 89
constexpr int32_t kToadStep = 36 * 256 / 30;            // 307

// A one-tile-high corridor: the flow field can only point along x.
World corridor(int32_t len, size_t mob_rows) { return arena(len, 1, mob_rows); }

TEST(MobStep, NothingMovesWithoutATargetOrASkeleton) {
  World w = arena(20, 20, 2);
  put_mob(w, 0, kGoblin, mid(5), mid(5));
  put_mob(w, 1, kGoblin, mid(6), mid(5));
  w.mobs.windup[0] = 3;
  put_player(w, 0, mid(10), mid(10)).downed = true;
  put_player(w, 1, mid(12), mid(10)).hidden = 5;
  mob_tick(w);
  EXPECT_EQ(w.mobs.x[0], mid(5));
  EXPECT_EQ(w.mobs.x[1], mid(6));
  EXPECT_EQ(w.mobs.windup[0], 3);
}

TEST(MobStep, SleeperWakesAtFlowDistanceEighteenAndMovesAtOnce) {
  for (const int32_t tiles : {18, 19}) {
    World w = corridor(40, 1);
    put_player(w, 0, mid(2), mid(0));
    put_mob(w, 0, kGoblin, mid(2 + tiles), mid(0), false);
    phase_flow_and_mob_grid(w);
    step_mobs(w);
    const bool woke = tiles == 18;
    EXPECT_EQ(w.mobs.awake[0], woke ? 1 : 0) << tiles;
    EXPECT_EQ(w.mobs.x[0], mid(2 + tiles) - (woke ? kGoblinStep : 0)) << tiles;
    EXPECT_EQ(w.woken_mobs, woke ? std::vector<uint32_t>{0} : std::vector<uint32_t>{}) << tiles;
  }
}

TEST(MobStep, ChaserWalksAroundAWallAlongTheFlowField) {
  World w = arena(30, 20, 1);
  for (int32_t t = 0; t < 15; ++t) testing::wall(w, 10, t);
  put_player(w, 0, mid(5), mid(5));
  put_mob(w, 0, kGoblin, mid(15), mid(5));
  bool went_round = false;
  bool reached = false;
  for (int t = 0; t < 300 && !reached; ++t) {
    mob_tick(w);
    went_round |= w.mobs.y[0] >= 15 * 4096;
    reached = dist2(w.mobs.x[0], w.mobs.y[0], mid(5), mid(5)) < int64_t{px(20)} * px(20);
  }
  EXPECT_TRUE(went_round);
  EXPECT_TRUE(reached);
}

TEST(MobStep, TwoMobsOnOnePointArePushedApartAlongXOnly) {
  World w = arena(30, 30, 2);
  put_player(w, 0, mid(15), mid(25));
  put_mob(w, 0, kGoblin, mid(15), mid(5));
  put_mob(w, 1, kGoblin, mid(15), mid(5));
  mob_tick(w);
  EXPECT_EQ(w.mobs.x[1] - w.mobs.x[0], 128);
  EXPECT_EQ(w.mobs.y[1], w.mobs.y[0]);
}

TEST(MobStep, CrowdPushCountsTheFirstTenNeighboursWithinTwelvePixels) {
  // Mob 0 and up to thirteen others on one tile, all within 7 px of it except row 3, which stands 18 px
  // away: the push counts rows 1, 2 and 4 to 11 in slot order and stops. Removing a row the scan never
  // counts leaves mob 0's move as it was; removing a counted one changes it. Grid slots past the last
  // filed mob (left over from a larger crowd) are never read as neighbours, even when they hold mob 0's
  // own position.
  auto move_of_mob_0 = [](int dead, int32_t crowd, bool stale_slots) {
    World w = arena(10, 10, 14);
    put_player(w, 0, mid(8), mid(8));
    const int32_t b = 2 * kUnitsPerTile + px(2);
    put_mob(w, 0, kGoblin, b, b);
    for (int32_t k = 1; k < crowd; ++k)
      put_mob(w, static_cast<uint32_t>(k), kGoblin, b + px(k % 5) + 37 * k, b + px(k / 5) + 11 * k);
    put_mob(w, 3, kGoblin, b + px(13), b + px(13));
    if (dead >= 0) w.mobs.alive[static_cast<size_t>(dead)] = 0;
    w.tick += 1;
    phase_flow_and_mob_grid(w);
    MobGrid& g = w.mob_grid;
    if (stale_slots) {
      for (size_t s = g.cell_start.back(); s < g.slot_x.size(); ++s) {
        g.slot_x[s] = b + 1 + static_cast<int32_t>(s);
        g.slot_y[s] = b;
        g.slot_mob[s] = 13;
      }
    }
    step_mobs(w);
    return std::pair{w.mobs.x[0], w.mobs.y[0]};
  };
  const auto all = move_of_mob_0(-1, 14, false);
  for (int dead : {3, 12, 13}) EXPECT_EQ(move_of_mob_0(dead, 14, false), all) << dead;
  for (int dead : {1, 4, 11}) EXPECT_NE(move_of_mob_0(dead, 14, false), all) << dead;
  // Runs of four to ten slots, with the slots past them stale.
  for (int32_t crowd = 4; crowd <= 10; ++crowd)
    EXPECT_EQ(move_of_mob_0(-1, crowd, true), move_of_mob_0(-1, crowd, false)) << crowd;
}

TEST(MobStep, TargetAtExactlyThirtyTwoPixelsIsChasedDirectly) {
  // A wall tile between mob and player bends the flow field off the straight line.
  for (const int32_t gap : {px(32), px(32) + 1}) {
    World w = arena(20, 20, 1);
    testing::wall(w, 9, 11);
    const int32_t x = 10 * 4096 + 100, y = 11 * 4096 + 10;
    put_player(w, 0, x, y);
    put_mob(w, 0, kGoblin, x - gap, y);
    mob_tick(w);
    if (gap == px(32)) {
      EXPECT_EQ(w.mobs.x[0], x - gap + kGoblinStep);
      EXPECT_EQ(w.mobs.y[0], y);
    } else {
      EXPECT_NE(w.mobs.y[0], y) << "steered by the flow field";
    }
  }
}

TEST(MobStep, SlimesPulseByTickAndRow) {
  struct Case {
    uint32_t tick;
    uint32_t row;
    int32_t step;
  };
  // 40 px/s is 341 units; 220 % gives 750, 10 % gives 34. Phase (tick + 5 row) mod 24 below 10 is fast.
  for (const Case c : {Case{9, 0, 750}, Case{10, 0, 34}, Case{23, 0, 34}, Case{24, 0, 750}, Case{4, 1, 750},
                       Case{5, 1, 34}}) {
    World w = corridor(60, 2);
    put_player(w, 0, mid(55), mid(0));
    put_mob(w, c.row, kSlime, mid(5), mid(0));
    w.tick = c.tick - 1;
    mob_tick(w);
    EXPECT_EQ(w.mobs.x[c.row] - mid(5), c.step) << c.tick << " " << c.row;
  }
}

TEST(MobStep, StepLengthBySpeedFactors) {
  struct Case {
    const char* name;
    uint8_t kind;
    uint8_t elite;
    bool frenzied;
    uint8_t chill, windup, cooldown;
    int32_t step;  // units toward the player along the corridor
  };
  // Goblin 42 px/s: 358 units; x 140 / 100 when fast, x 125 / 100 on a Frenzied floor, halved while
  // chilled, the speed over 120 instead of 30 while winding up. A boar (30 px/s, 256 units) stands while
  // its cooldown is above 38.
  const Case cases[] = {
      {"plain", kGoblin, 0, false, 0, 0, 0, 358},
      {"fast", kGoblin, kEliteBase | ELITE_FAST, false, 0, 0, 0, 501},
      {"shielded is not fast", kGoblin, kEliteBase | ELITE_SHIELDED, false, 0, 0, 0, 358},
      {"frenzied", kGoblin, 0, true, 0, 0, 0, 447},
      {"fast and frenzied", kGoblin, kEliteBase | ELITE_FAST, true, 0, 0, 0, 626},
      {"chilled", kGoblin, 0, false, 5, 0, 0, 179},
      {"fast and chilled", kGoblin, kEliteBase | ELITE_FAST, false, 5, 0, 0, 250},
      {"winding up", kGoblin, 0, false, 0, 3, 0, 89},
      {"fast winding up", kGoblin, kEliteBase | ELITE_FAST, false, 0, 3, 0, 124},
      {"boar cooling above 38", kBoar, 0, false, 0, 0, 39, 0},
      {"boar cooling at 38", kBoar, 0, false, 0, 0, 38, 256},
  };
  for (const Case& c : cases) {
    World w = corridor(40, 1);
    put_player(w, 0, mid(2), mid(0));
    put_mob(w, 0, c.kind, mid(30), mid(0));
    w.mobs.elite[0] = c.elite;
    w.mobs.chill[0] = c.chill;
    w.mobs.windup[0] = c.windup;
    w.mobs.cooldown[0] = c.cooldown;
    if (c.frenzied) w.floor_info.modifier = MOD_FRENZIED;
    mob_tick(w);
    EXPECT_EQ(mid(30) - w.mobs.x[0], c.step) << c.name;
  }
}

TEST(MobStep, MeleeWindUpStartsInsideTwelvePixels) {
  // Measured from where the mob stands after its step of 358 units toward the player.
  for (const int32_t after : {px(11), px(12) - 1, px(12), px(13)}) {
    World w = corridor(20, 1);
    put_player(w, 0, mid(10), mid(0));
    put_mob(w, 0, kGoblin, mid(10) - after - kGoblinStep, mid(0));
    mob_tick(w);
    ASSERT_EQ(w.mobs.x[0], mid(10) - after);
    EXPECT_EQ(w.mobs.windup[0], after < px(12) ? 6 : 0) << after;
  }
}

TEST(MobStep, MeleeWindsUpHitsKnocksBackAndCoolsDown) {
  World w = corridor(20, 1);
  const int32_t px0 = mid(10), py = mid(0);
  PlayerSlot& p = put_player(w, 0, px0, py);
  put_mob(w, 0, kGoblin, px0 - px(10), py);
  const MobTable& m = w.mobs;
  mob_tick(w);  // tick 1: closes in at full speed and starts the wind-up
  EXPECT_EQ(m.windup[0], 6);
  EXPECT_EQ(m.x[0], px0 - px(10) + kGoblinStep);
  for (int t = 2; t <= 6; ++t) mob_tick(w);
  EXPECT_EQ(m.windup[0], 1);
  EXPECT_EQ(p.hp, 100);
  const int32_t before = m.x[0];
  mob_tick(w);  // tick 7: the blow lands for 3, the mob is knocked back 5 px
  EXPECT_EQ(m.windup[0], 0);
  EXPECT_EQ(m.cooldown[0], 24);
  EXPECT_EQ(p.hp, 97);
  EXPECT_EQ(p.hits_taken, 1u);
  EXPECT_EQ(p.guard_until, w.tick + 8);
  EXPECT_EQ(m.x[0], before + kGoblinWindupStep - px(5));
  for (int t = 8; t <= 30; ++t) mob_tick(w);
  EXPECT_EQ(m.cooldown[0], 1);
  EXPECT_EQ(m.windup[0], 0);
  mob_tick(w);  // tick 31: cooled down, winds up again
  EXPECT_EQ(m.windup[0], 6);
  for (int t = 32; t <= 37; ++t) mob_tick(w);
  EXPECT_EQ(p.hp, 94);
}

TEST(MobStep, MeleeWindUpEndingOnAnUnhittableTargetWaitsTwelve) {
  enum Kind { kDodging, kGuarded, kOutOfReach };
  for (const Kind k : {kDodging, kGuarded, kOutOfReach}) {
    World w = corridor(20, 1);
    PlayerSlot& p = put_player(w, 0, mid(10), mid(0));
    const int32_t start = mid(10) - (k == kOutOfReach ? px(25) : px(10));
    put_mob(w, 0, kGoblin, start, mid(0));
    w.mobs.windup[0] = 1;
    if (k == kDodging) p.untouchable = 4;
    if (k == kGuarded) p.guard_until = w.tick + 50;
    mob_tick(w);
    EXPECT_EQ(w.mobs.cooldown[0], 12) << k;
    EXPECT_EQ(p.hp, 100) << k;
    EXPECT_EQ(count_events(w, FX_WHIFF), k == kDodging ? 1u : 0u) << k;
    if (k == kDodging) {
      const GameEvent& e = w.events.newest();
      EXPECT_EQ(std::tuple(e.x, e.y, e.a, e.b, e.player), std::tuple(start, mid(0), 0, 0, uint8_t{0}));
    }
  }
}

TEST(MobStep, AcidToadCreepsWindsUpStandingAndSpits) {
  World w = corridor(40, 1);
  const int32_t x = mid(30), y = mid(0);
  put_player(w, 0, x, y);
  put_mob(w, 0, kToad, x - px(100), y);
  mob_tick(w);  // 100 px: a quarter step, then the wind-up starts
  const int32_t stand = x - px(100) + kToadStep / 4;
  EXPECT_EQ(w.mobs.x[0], stand);
  EXPECT_EQ(w.mobs.windup[0], 14);
  for (int t = 2; t <= 14; ++t) mob_tick(w);
  EXPECT_EQ(w.mobs.x[0], stand);
  EXPECT_EQ(w.spits.life[0], 0);
  mob_tick(w);  // tick 15: the glob leaves
  EXPECT_EQ(w.mobs.cooldown[0], 54);
  EXPECT_EQ(w.spits.life[0], 54);
  EXPECT_EQ(w.spits.x[0], stand);
  EXPECT_EQ(w.spits.vx[0], 1280);
  EXPECT_EQ(w.spits.vy[0], 0);
  EXPECT_EQ(w.spits.damage[0], 4);
  const GameEvent& e = w.events.newest();
  EXPECT_EQ(std::tuple(e.kind, e.a, e.b, e.player), std::tuple(uint8_t{FX_SPIT}, 256, 0, kNoPlayer));
}

TEST(MobStep, AcidToadTooCloseBacksAwayAtFullSpeed) {
  World w = corridor(40, 1);
  put_player(w, 0, mid(30), mid(0));
  put_mob(w, 0, kToad, mid(30) - px(50), mid(0));
  w.mobs.cooldown[0] = 30;  // no wind-up this tick
  mob_tick(w);
  EXPECT_EQ(w.mobs.x[0], mid(30) - px(50) - kToadStep);
}

TEST(MobStep, BoarWindsUpChargesAndHits) {
  World w = corridor(40, 1);
  const int32_t x = mid(30), y = mid(0);
  PlayerSlot& p = put_player(w, 0, x, y);
  put_mob(w, 0, kBoar, x - px(100), y);
  const MobTable& m = w.mobs;
  mob_tick(w);  // walks 1 px, then aims
  EXPECT_EQ(m.windup[0], 21);
  EXPECT_EQ(std::pair(m.charge_dx[0], m.charge_dy[0]), std::pair(int16_t{256}, int16_t{0}));
  for (int t = 2; t <= 22; ++t) mob_tick(w);
  EXPECT_EQ(m.charge[0], 10);
  EXPECT_EQ(m.x[0], x - px(99));
  // 14 px a tick from 99 px: the seventh charging tick ends 1 px away and strikes for 12.
  for (int t = 23; t <= 28; ++t) mob_tick(w);
  EXPECT_EQ(m.x[0], x - px(15));
  EXPECT_EQ(p.hp, 100);
  mob_tick(w);
  EXPECT_EQ(p.hp, 88);
  EXPECT_EQ(m.charge[0], 0);
  EXPECT_EQ(m.cooldown[0], 50);
  mob_tick(w);  // stands while the cooldown is above 38
  EXPECT_EQ(m.x[0], x - px(1));
}

TEST(MobStep, BoarChargingIntoAWallStopsAndCoolsDown) {
  World w = corridor(40, 1);
  testing::wall(w, 21, 0);
  put_player(w, 0, mid(5), mid(0));
  put_mob(w, 0, kBoar, mid(20) + px(7), mid(0));
  w.mobs.charge[0] = 6;
  w.mobs.charge_dx[0] = 256;
  mob_tick(w);
  EXPECT_EQ(w.mobs.x[0], mid(20) + px(7));
  EXPECT_EQ(w.mobs.charge[0], 0);
  EXPECT_EQ(w.mobs.cooldown[0], 50);
}

TEST(MobStep, FrozenMobsStandAndGlacierStopsWindUps) {
  enum Kind { kFrozenMark, kGlacier };
  for (const Kind k : {kFrozenMark, kGlacier}) {
    World w = corridor(20, 1);
    put_player(w, 0, mid(10), mid(0));
    put_mob(w, 0, kGoblin, mid(10) - px(10), mid(0));
    w.mobs.chill[0] = 20;
    if (k == kFrozenMark) {
      w.mobs.mark_ticks[0] = 5;
      w.mobs.marks[0] = kMarkFrozen;
    } else {
      w.boons[0].evolutions = 1u << kEvoGlacier;
    }
    mob_tick(w);
    EXPECT_EQ(w.mobs.x[0], mid(10) - px(10) + (k == kGlacier ? kGoblinStep / 2 : 0)) << k;
    EXPECT_EQ(w.mobs.windup[0], 0) << k;
  }
}

TEST(MobStep, LuredMobBreaksASkeleton) {
  World w = arena(20, 20, 1);
  put_player(w, 0, mid(18), mid(18));
  Zone z;
  z.kind = kSkeletonZone;
  z.health = 50;
  z.owner = 2;
  z.x = mid(5);
  z.y = mid(5);
  w.zones.push_back(z);
  put_mob(w, 0, kGoblin, z.x - px(10), z.y);
  mob_tick(w);
  EXPECT_EQ(w.mobs.windup[0], 6);
  for (int t = 2; t <= 7; ++t) mob_tick(w);
  EXPECT_EQ(w.zones[0].health, 47);
  EXPECT_EQ(w.mobs.cooldown[0], 24);
  const GameEvent& e = w.events.newest();
  EXPECT_EQ(std::tuple(e.kind, e.x, e.y, e.a, e.player), std::tuple(uint8_t{FX_MINION_HIT}, z.x, z.y, 0, uint8_t{2}));
  EXPECT_EQ(w.players[0].hp, 100);
}

TEST(WakePass, WakesWholePacksOnceAndPacklessNeighbours) {
  World w = arena(40, 40, 9);
  for (uint32_t i = 0; i < 9; ++i) put_mob(w, i, kGoblin, mid(5 + 4 * static_cast<int32_t>(i)), mid(5), false);  // 64 px apart
  for (uint32_t i : {0u, 1u, 2u}) w.mobs.pack[i] = 3;
  w.mobs.pack[3] = 3;
  w.mobs.x[3] = mid(35);  // far away, same pack
  w.mobs.y[3] = mid(35);
  w.mobs.pack[4] = 5;
  w.mobs.x[6] = mid(20);  // pack-less listed row with sleepers at 48 and 49 px
  w.mobs.y[6] = mid(20);
  w.mobs.x[7] = mid(20) + px(48);
  w.mobs.y[7] = mid(20);
  w.mobs.x[8] = mid(20);
  w.mobs.y[8] = mid(20) - px(49);
  build_mob_grid(w);
  for (uint32_t i : {0u, 1u, 5u, 6u}) w.mobs.awake[i] = 1;
  w.woken_mobs = {0, 1, 5, 6};
  wake_pass(w);
  EXPECT_EQ(w.mobs.awake, (std::vector<uint8_t>{1, 1, 1, 1, 0, 1, 1, 1, 0}));
  EXPECT_EQ(count_events(w, FX_WAKE), 2u);
  EXPECT_EQ(w.events[0].x, mid(5));
  EXPECT_EQ(w.events[1].x, mid(20));
  EXPECT_EQ(std::tuple(w.events[1].a, w.events[1].b, w.events[1].player), std::tuple(48, 0, kNoPlayer));
  EXPECT_TRUE(w.woken_mobs.empty());
}

TEST(MobStep, OpenFieldHordeClosesInOnTheParty) {
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = 600;
  c.seed = 11;
  c.width_px = 2048;
  c.height_px = 2048;
  c.open_field = 1;
  World a = create(c);
  World b = create(c);
  TickInput in;
  in.presence = 0x3;
  auto mean_distance = [](const World& w) {
    int64_t sum = 0, n = 0;
    for (size_t i = 0; i < w.mobs.len(); ++i) {
      if (!w.mobs.alive[i]) continue;
      sum += static_cast<int64_t>(isqrt(static_cast<uint64_t>(dist2(w.mobs.x[i], w.mobs.y[i], w.players[0].x, w.players[0].y))));
      ++n;
    }
    return sum / std::max<int64_t>(n, 1);
  };
  step(a, in);
  step(b, in);
  const int64_t start = mean_distance(a);
  for (int t = 0; t < 150; ++t) {
    step(a, in);
    step(b, in);
  }
  EXPECT_LT(mean_distance(a), start - px(60));
  EXPECT_EQ(a.mobs, b.mobs);
  EXPECT_EQ(a.players, b.players);
  EXPECT_LT(a.players[0].hp + a.players[1].hp, 200) << "the horde got its blows in";
}

}  // namespace
}  // namespace zun
