/*
 * Tests how a boss picks, times and fires its moves. A test sets the boss fields it needs, steps
 * the behaviour tick by tick against a chosen boss position and target, then reads back the boss
 * state, the mob row, the events and the spits. The world is the only thing that carries state, so
 * hp or timers changed between two steps act on a boss that is already in the middle of something.
 * Timings are checked as exact tick counts.
 */
#include <gtest/gtest.h>

#include "tests/sim/bosses/boss_fixture.hpp"

namespace zun {
namespace {

using namespace testing;

const Vec2 kBossAt{mid(20), mid(20)};
const Vec2 kFar{mid(20) + px(100), mid(20)};  // beyond close range

// Runs the behaviour for `ticks` ticks, calling `each` after every tick, and lists the move starts.
template <typename F>
std::vector<MoveStart> run(World& w, uint32_t ticks, Vec2 target, F each) {
  // The world is taken by reference, so a second call goes on from the tick, move and cooldown
  // where the first one stopped, and lists only its own starts.
  std::vector<MoveStart> out;
  for (uint32_t t = 0; t < ticks; ++t) {
    behaviour_tick(w, kBossAt, target);
    if (move_began(w)) out.push_back({w.boss.move, w.tick});
    each(w);
  }
  return out;
}
std::vector<MoveStart> run(World& w, uint32_t ticks, Vec2 target = kFar) {
  return run(w, ticks, target, [](World&) {});
}

// Expected move ids in the order they begin. The roar is not part of phase2; the test puts it in
// front itself.
struct SequenceCase {
  uint8_t kind;
  std::vector<uint8_t> phase1;  // two cycles
  std::vector<uint8_t> phase2;  // after the roar
};

TEST(BossMoves, EachBossWalksItsSequencesThroughBothPhases) {
  const SequenceCase cases[] = {
      {BOSS_GRAVEWRIGHT, {3, 4, 3, 3, 4, 3}, {5, 3, 4, 5, 3, 5}},
      {BOSS_MIRE_QUEEN, {7, 8, 9, 7, 8, 7, 8, 9, 7, 8}, {10, 8, 7, 9, 8, 10, 10}},
      {BOSS_EMBER_TYRANT, {12, 13, 12, 12, 13, 12}, {12, 12, 13, 11, 12, 13, 12}},
  };
  for (const SequenceCase& c : cases) {
    World w = boss_world(c.kind, kBossFull);
    guarded_player(w, 0, kFar.x, kFar.y);
    std::vector<MoveStart> p1;
    // Ends on the tick the last listed move begins, so that move is still under way when the hp is
    // lowered. The tick limit fails the test if moves stop coming, as the loop would otherwise
    // never end.
    while (p1.size() < c.phase1.size()) {
      behaviour_tick(w, kBossAt, kFar);
      if (move_began(w)) p1.push_back({w.boss.move, w.tick});
      ASSERT_LT(w.tick, 5000u);
    }
    EXPECT_EQ(moves_of(p1), c.phase1) << int(c.kind);
    EXPECT_EQ(w.boss.woken, 1);
    EXPECT_EQ(w.boss.max_hp, 1000);

    w.mobs.hp[kBossRow] = 499;
    std::vector<MoveStart> p2;
    while (p2.size() < c.phase2.size() + 1) {
      behaviour_tick(w, kBossAt, kFar);
      if (move_began(w)) p2.push_back({w.boss.move, w.tick});
      ASSERT_LT(w.tick, 10000u);
    }
    EXPECT_EQ(p2[0].move, BOSS_MOVE_ROAR) << int(c.kind);
    EXPECT_EQ(moves_of(p2), [&] {
      std::vector<uint8_t> v{BOSS_MOVE_ROAR};
      v.insert(v.end(), c.phase2.begin(), c.phase2.end());
      return v;
    }()) << int(c.kind);
    // The roar lasts 40 ticks, then the phase-2 cooldown of 30: the next move begins 71 ticks later.
    EXPECT_EQ(p2[1].tick - p2[0].tick, 40u + 30u + 1u) << int(c.kind);
  }
}

TEST(BossMoves, CooldownAfterAMoveByTierAndPhase) {
  // Bone rain lasts 30 ticks; the next move begins after the cooldown, one tick after it runs out.
  struct Case {
    uint8_t tier;
    bool phase2;
    uint32_t cooldown;
  };
  for (const Case c : {Case{kBossHerald, false, 59}, Case{kBossFull, false, 46}, Case{kBossFull, true, 30}}) {
    World w = boss_world(BOSS_GRAVEWRIGHT, c.tier);
    guarded_player(w, 0, kFar.x, kFar.y);
    w.boss.woken = 1;
    w.boss.max_hp = 1000;
    w.boss.second_phase = c.phase2 ? 1 : 0;
    w.boss.sequence = c.phase2 ? 1 : 0;  // bone rain in both sequences
    // 200 ticks hold two starts even at the widest spacing, the herald's 30 + 59 + 1 = 90. The
    // full boss needs 77, and 61 in phase two.
    const auto starts = run(w, 200);
    ASSERT_GE(starts.size(), 2u);
    EXPECT_EQ(starts[0].move, 3);
    EXPECT_EQ(starts[1].tick - starts[0].tick, 30 + c.cooldown + 1) << int(c.tier) << c.phase2;
  }
}

TEST(BossMoves, HeraldNeverEntersThePhase) {
  World w = boss_world(BOSS_MIRE_QUEEN, kBossHerald);
  guarded_player(w, 0, kFar.x, kFar.y);
  // The boss wakes before its hp is lowered, so the 1 hp counts as a loss and not as its starting
  // hp. On a full boss that would bring the roar.
  run(w, 5);
  w.mobs.hp[kBossRow] = 1;
  const auto starts = run(w, 600);
  EXPECT_EQ(w.boss.second_phase, 0);
  EXPECT_EQ(count_events(w, FX_BOSS_PHASE), 0u);
  for (const MoveStart& s : starts) EXPECT_NE(s.move, BOSS_MOVE_ROAR);
}

TEST(BossMoves, PhaseTwoStartsStrictlyBelowHalf) {
  for (const int32_t hp : {500, 499}) {
    World w = boss_world(BOSS_GRAVEWRIGHT, kBossFull);
    guarded_player(w, 0, kFar.x, kFar.y);
    run(w, 3);  // woken with max_hp 1000, a bone rain under way
    w.mobs.hp[kBossRow] = hp;
    w.mobs.windup[kBossRow] = 9;
    // One tick is enough: the roar cuts off the running bone rain and does not wait for its end or
    // for a cooldown.
    run(w, 1);
    const bool roared = hp == 499;
    EXPECT_EQ(w.boss.second_phase, roared ? 1 : 0) << hp;
    EXPECT_EQ(count_events(w, FX_BOSS_PHASE), roared ? 1u : 0u) << hp;
    if (roared) {
      EXPECT_EQ(w.boss.move, BOSS_MOVE_ROAR);
      EXPECT_EQ(w.boss.move_timer, 40);
      EXPECT_EQ(w.boss.move_tick, 0);
      EXPECT_EQ(w.boss.sequence, 0);
      EXPECT_EQ(w.mobs.windup[kBossRow], 0);
      // This reads the last event pushed, so it holds only while nothing is pushed after the phase
      // event on the same tick.
      const GameEvent& e = w.events.newest();
      EXPECT_EQ(e.kind, FX_BOSS_PHASE);
      EXPECT_EQ(e.a, BOSS_GRAVEWRIGHT);
      EXPECT_EQ(e.b, 0);
      EXPECT_EQ(e.player, kNoPlayer);
    } else {
      EXPECT_EQ(w.boss.move, 3);
    }
  }
}

TEST(BossMoves, CloseRangeMoveNeedsTheTargetWithin64PixelsAndTheCloseCooldownDown) {
  struct Case {
    int32_t dist_px;
    uint16_t close_cooldown;
    uint8_t expected;
  };
  // The cooldown is counted down before it is tested: 1 becomes 0 and lets the blast through,
  // while 2 becomes 1 and blocks it.
  const Case cases[] = {
      {63, 0, kMoveGraveBlast}, {63, 1, kMoveGraveBlast}, {63, 2, kMoveBoneRain}, {64, 0, kMoveBoneRain},
  };
  for (const Case& c : cases) {
    World w = boss_world(BOSS_GRAVEWRIGHT, kBossFull);
    const Vec2 target{kBossAt.x, kBossAt.y + px(c.dist_px)};
    guarded_player(w, 0, target.x, target.y);
    w.boss.close_cooldown = c.close_cooldown;
    behaviour_tick(w, kBossAt, target);
    EXPECT_EQ(w.boss.move, c.expected) << c.dist_px << " " << c.close_cooldown;
    const bool close = c.expected == kMoveGraveBlast;
    // The subtraction is done in int, so a cooldown of 0 gives -1 and the max brings it back to 0;
    // it does not wrap to 65535.
    EXPECT_EQ(w.boss.close_cooldown, close ? 150 : std::max(c.close_cooldown - 1, 0));
    // A close move uses up no step of the sequence, which later goes on with the move that was
    // due.
    EXPECT_EQ(w.boss.sequence, close ? 0 : 1);
    EXPECT_EQ(w.boss.dir_x, 0);
    EXPECT_EQ(w.boss.dir_y, 256);
  }
}

TEST(BossMoves, CloseMovesComeBackOnlyAfterTheirCooldown) {
  World w = boss_world(BOSS_EMBER_TYRANT, kBossFull);
  const Vec2 near{kBossAt.x + px(40), kBossAt.y};
  guarded_player(w, 0, near.x, near.y);
  const auto starts = run(w, 400, near);
  // Flame rays (34) + 46 + 1 = 81 ticks to the next move: the close cooldown is still 69, so the sequence
  // goes on; the gore (36 + 47) leaves it at 0 and the rays come again.
  ASSERT_GE(starts.size(), 4u);
  // With the first start on tick T, the others come at T + 81, T + 164 and T + 245, inside the 400
  // ticks. The second rays set the cooldown to 150 again, so 69 is left at the fourth start and
  // the sequence moves on to its second entry.
  EXPECT_EQ(moves_of(starts).at(0), kMoveFlameRays);
  EXPECT_EQ(moves_of(starts).at(1), BOSS_MOVE_GORE);
  EXPECT_EQ(moves_of(starts).at(2), kMoveFlameRays);
  EXPECT_EQ(moves_of(starts).at(3), kMoveEmberRain);
}

TEST(BossMoves, MoveStartRecordsAimAndPushesTheMoveEvent) {
  World w = boss_world(BOSS_MIRE_QUEEN, kBossFull);
  guarded_player(w, 0, kFar.x, kFar.y);
  w.mobs.windup[kBossRow] = 5;
  behaviour_tick(w, kBossAt, kFar);
  EXPECT_EQ(w.boss.move, BOSS_MOVE_SPIT_FAN);
  EXPECT_EQ(w.boss.move_timer, 36);
  EXPECT_EQ(w.boss.aim_x, kFar.x);
  EXPECT_EQ(w.boss.aim_y, kFar.y);
  EXPECT_EQ(w.boss.dir_x, 256);
  EXPECT_EQ(w.boss.dir_y, 0);
  EXPECT_EQ(w.mobs.windup[kBossRow], 14);  // the fan's start effect
  // The loop skips other kinds of event, so without this flag the test would pass with no move
  // event at all.
  bool found = false;
  for (size_t i = 0; i < w.events.size(); ++i) {
    const GameEvent& e = w.events[i];
    if (e.kind != FX_BOSS_MOVE) continue;
    found = true;
    EXPECT_EQ(e.x, kBossAt.x);
    EXPECT_EQ(e.a, BOSS_MOVE_SPIT_FAN);
    EXPECT_EQ(e.b, BOSS_MIRE_QUEEN);
    EXPECT_EQ(e.player, kNoPlayer);
  }
  EXPECT_TRUE(found);
}

TEST(BossMoves, TargetOnTheBossAimsAlongPlusX) {
  World w = boss_world(BOSS_EMBER_TYRANT, kBossFull);
  w.boss.sequence = 1;  // ember rain, not a close move: close cooldown up
  // Distance 0 is within close range, so without a running cooldown the flame rays would be
  // chosen.
  w.boss.close_cooldown = 100;
  guarded_player(w, 0, kBossAt.x, kBossAt.y);
  behaviour_tick(w, kBossAt, kBossAt);
  EXPECT_EQ(w.boss.move, kMoveEmberRain);
  EXPECT_EQ(w.boss.dir_x, 256);
  EXPECT_EQ(w.boss.dir_y, 0);
}

TEST(BossMoves, FrozenBossBeginsNoMoveButFinishesOne) {
  World w = boss_world(BOSS_GRAVEWRIGHT, kBossFull);
  guarded_player(w, 0, kFar.x, kFar.y);
  w.tick += 1;
  boss_behaviour(w, kBossRow, kBossAt.x, kBossAt.y, kFar.x, kFar.y, true);
  EXPECT_EQ(w.boss.move, 0);
  boss_behaviour(w, kBossRow, kBossAt.x, kBossAt.y, kFar.x, kFar.y, false);
  ASSERT_EQ(w.boss.move, kMoveBoneRain);
  // Frozen ticks still count down a running move. The cooldown is at its full 46 on the tick the
  // move ends, which is why 30 + 46 + 1 ticks lie between two starts.
  for (int t = 0; t < 30; ++t) boss_behaviour(w, kBossRow, kBossAt.x, kBossAt.y, kFar.x, kFar.y, true);
  EXPECT_EQ(w.boss.move, 0);
  EXPECT_EQ(w.boss.cooldown, 46);
}

TEST(BossMoves, SpitFanFiresFiveThenSevenTwiceInPhaseTwo) {
  struct Case {
    uint8_t tier;
    bool phase2;
    size_t first;
    size_t total;
  };
  for (const Case c : {Case{kBossHerald, false, 5, 5}, Case{kBossFull, false, 5, 5}, Case{kBossFull, true, 7, 14}}) {
    World w = boss_world(BOSS_MIRE_QUEEN, c.tier);
    guarded_player(w, 0, kFar.x, kFar.y);
    w.boss.woken = 1;
    w.boss.max_hp = 1000;
    w.boss.second_phase = c.phase2 ? 1 : 0;
    w.boss.sequence = c.phase2 ? 2 : 0;  // the fan in either sequence
    behaviour_tick(w, kBossAt, kFar);
    ASSERT_EQ(w.boss.move, BOSS_MOVE_SPIT_FAN);
    for (int t = 0; t < 13; ++t) behaviour_tick(w, kBossAt, kFar);
    EXPECT_EQ(live_spits(w), 0u);
    behaviour_tick(w, kBossAt, kFar);  // move tick 14
    ASSERT_EQ(live_spits(w), c.first);
    // Fan centre: straight along +x at 5 px a tick; the outer globs turned by 24 (36) degrees.
    const size_t mid_slot = c.first / 2;
    // Slots fill in order of angle, beginning with an outermost glob, so slot 5 / 2 = 2 or 7 / 2 =
    // 3 holds the middle one.
    EXPECT_EQ(w.spits.vx[mid_slot], 1280);
    EXPECT_EQ(w.spits.vy[mid_slot], 0);
    const auto [s, co] = sin_cos_deg(c.phase2 ? -36 : -24);
    EXPECT_EQ(w.spits.vx[0], (256 * co / 256) * 1280 / 256);
    EXPECT_EQ(w.spits.vy[0], (256 * s / 256) * 1280 / 256);
    // Spit damage: max(1, 22 * 90 / 100) = 19.
    EXPECT_EQ(w.spits.damage[0], 19);
    // Leads to move tick 26. By then phase two has fired its second volley, 7 + 7 = 14, while
    // phase one stays at 5.
    for (int t = 0; t < 12; ++t) behaviour_tick(w, kBossAt, kFar);
    EXPECT_EQ(live_spits(w), c.total);
  }
}

TEST(BossMoves, SpitRingFiresFourteenAtTicksFourteenAndTwentyEight) {
  World w = boss_world(BOSS_MIRE_QUEEN, kBossFull);
  guarded_player(w, 0, kFar.x, kFar.y);
  w.boss.woken = 1;
  w.boss.max_hp = 1000;
  w.boss.second_phase = 1;
  behaviour_tick(w, kBossAt, kFar);
  ASSERT_EQ(w.boss.move, BOSS_MOVE_SPIT_RING);
  for (int t = 0; t < 14; ++t) behaviour_tick(w, kBossAt, kFar);
  ASSERT_EQ(live_spits(w), 14u);
  EXPECT_EQ(w.spits.vx[0], 1280);  // 0 degrees
  EXPECT_EQ(w.spits.vy[0], 0);
  // k = 7: 7 * 360 / 14 = 180 degrees.
  EXPECT_EQ(w.spits.vx[7], -1280);
  for (int t = 0; t < 14; ++t) behaviour_tick(w, kBossAt, kFar);
  ASSERT_EQ(live_spits(w), 28u);
  // Second volley turned by 13 degrees: sin 13 = 58 / 256, cos 13 = 249 / 256 in the game's table.
  const auto [s13, c13] = sin_cos_deg(13);
  // Slots 0 to 13 hold the first volley, so 14 is the first glob of the second: 249 * 1280 / 256 =
  // 1245 in x and 58 * 1280 / 256 = 290 in y. The 13 degrees are about half the step of 360 / 14 =
  // 25.7, so the second ring fills the gaps of the first.
  EXPECT_EQ(w.spits.vx[14], c13 * 1280 / 256);
  EXPECT_EQ(w.spits.vy[14], s13 * 1280 / 256);
}

}  // namespace
}  // namespace zun
