/*
 * Runs the boss phase and the real mob step over whole worlds and checks what the two leave
 * behind: raised adds, waking, death and complete two-phase fights. Short tests plant a hazard or
 * edit the boss row by hand and call step_boss once or a few times. Tests of waking and fighting
 * call mob_tick first and step_boss second, because the row wakes and begins its moves in the mob
 * step, and the boss phase then records the waking and counts the hazards down. Results are read
 * from the mob table, the boss state and the event list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "sim/stats/balance.hpp"
#include "tests/sim/bosses/boss_fixture.hpp"

namespace zun {
namespace {

using namespace testing;

// Must equal the spot where boss_world stands the boss, since player offsets are measured from it.
const Vec2 kBossAt{mid(20), mid(20)};

// A rise with one of its 24 ticks left, so the next step_boss resolves it. The last field carries
// the mob kind to raise.
BossHazard rise_at(int32_t x, int32_t y, uint8_t kind) {
  return BossHazard{x, y, px(9), 0, 0, 0, 0, kHazardRise, 1, 24, kind};
}

// The alive test is needed because a dead row can keep its kPackRaised mark.
size_t living_adds(const World& w) {
  size_t n = 0;
  for (size_t i = 0; i < w.mobs.len(); ++i) n += w.mobs.alive[i] != 0 && w.mobs.pack[i] == kPackRaised ? 1 : 0;
  return n;
}

TEST(BossRise, RaisesAnAddInTheHighestDeadRow) {
  World w = boss_world(BOSS_GRAVEWRIGHT, kBossFull, 8);
  w.boss.woken = 1;
  w.boss.max_hp = 1000;
  // Four earlier raises make this one the fifth, which the side step below depends on.
  w.boss.raised = 4;
  // Row 7 is taken, so row 6 is the highest dead row of the eight.
  put_mob(w, 7, 0, mid(3), mid(3));
  put_player(w, 0, mid(5), mid(5));
  put_player(w, 4, mid(6), mid(5));
  MobTable& m = w.mobs;
  // Leftovers of the mob that died in this row. A raise reuses the row, so a field it failed to
  // clear would pass to the new add.
  m.dot_ticks[6] = 9;
  m.chill[6] = 3;
  m.marks[6] = 0x800;
  m.mark_ticks[6] = 2;
  m.elite[6] = ELITE_FAST;
  m.charge[6] = 4;
  m.windup[6] = 5;
  m.reaction_cooldown[6] = 7;
  w.boss.hazards[3] = rise_at(mid(10), mid(11), 1);
  step_boss(w);
  EXPECT_EQ(w.boss.raised, 5);
  EXPECT_EQ(m.alive[6], 1);
  EXPECT_EQ(m.awake[6], 1);
  EXPECT_EQ(m.kind[6], 1);
  EXPECT_EQ(m.x[6], mid(10));
  // The previous position is written too, or the add would seem to have moved here from the old
  // corpse.
  EXPECT_EQ(m.prev_x[6], mid(10));
  EXPECT_EQ(m.y[6], mid(11));
  EXPECT_EQ(m.prev_y[6], mid(11));
  // Two players: party health 150 %.
  EXPECT_EQ(m.hp[6], std::max(1, mob_base_hp(1, floor_scaling(kBossFloor)) * 150 / 100));
  EXPECT_EQ(m.respawn_tick[6], kNoRespawn);
  EXPECT_EQ(m.cooldown[6], 20);
  EXPECT_EQ(m.windup[6], 0);
  EXPECT_EQ(m.dot_ticks[6], 0);
  EXPECT_EQ(m.chill[6], 0);
  EXPECT_EQ(m.marks[6], 0);
  EXPECT_EQ(m.mark_ticks[6], 0);
  EXPECT_EQ(m.reaction_cooldown[6], 0);
  EXPECT_EQ(m.elite[6], 0);
  EXPECT_EQ(m.charge[6], 0);
  // The side step cycles through -1, 0 and 1 with the raise count: the fifth raise gives 5 % 3 - 1
  // = 1.
  EXPECT_EQ(m.side_step[6], 5 % 3 - 1);
  EXPECT_EQ(m.pack[6], kPackRaised);
  const GameEvent& e = w.events.newest();
  EXPECT_EQ(e.kind, FX_BOSS_RISE);
  EXPECT_EQ(e.x, mid(10));
  EXPECT_EQ(e.a, 1);
  EXPECT_EQ(e.player, kNoPlayer);
}

// Each case sets up one reason to refuse while the other two stay clear, so a missing check can't
// hide behind another.
TEST(BossRise, RefusedRaisesStillPushTheEvent) {
  enum Block { kSixtyRaised, kTwelveAdds, kNoDeadRow };
  for (const Block b : {kSixtyRaised, kTwelveAdds, kNoDeadRow}) {
    World w = boss_world(BOSS_MIRE_QUEEN, kBossFull, 20);
    w.boss.woken = 1;
    w.boss.max_hp = 1000;
    put_player(w, 0, mid(5), mid(5));
    if (b == kSixtyRaised) w.boss.raised = 60;
    // Twelve adds in 20 rows leave rows 13 to 19 dead, so a free row is not what stops the raise.
    if (b == kTwelveAdds)
      for (uint32_t i = 1; i <= 12; ++i) {
        put_mob(w, i, 7, mid(2), mid(2));
        w.mobs.pack[i] = kPackRaised;
      }
    // These mobs lack the raised mark, so they fill the table without counting as adds.
    if (b == kNoDeadRow)
      for (uint32_t i = 1; i < 20; ++i) put_mob(w, i, 0, mid(2), mid(2));
    // The whole table is compared, so a refused raise may not write even one field of a dead row.
    const MobTable before = w.mobs;
    const uint16_t raised = w.boss.raised;
    w.boss.hazards[0] = rise_at(mid(8), mid(8), 7);
    step_boss(w);
    EXPECT_EQ(w.mobs, before) << b;
    EXPECT_EQ(w.boss.raised, raised) << b;
    EXPECT_EQ(count_events(w, FX_BOSS_RISE), 1u) << b;
  }
}

TEST(BossRise, TheSixtyFirstRiseOfAFloorRaisesNothing) {
  World w = boss_world(BOSS_GRAVEWRIGHT, kBossFull, 80);
  w.boss.woken = 1;
  w.boss.max_hp = 1000;
  put_player(w, 0, mid(5), mid(5));
  for (int k = 0; k < 61; ++k) {
    w.boss.hazards[0] = rise_at(mid(8), mid(8), 1);
    step_boss(w);
    // Keep the living adds under twelve so only the floor's count stops them.
    for (size_t i = 1; i < w.mobs.len(); ++i)
      if (w.mobs.pack[i] == kPackRaised) w.mobs.alive[i] = 0;
  }
  EXPECT_EQ(w.boss.raised, 60);
  EXPECT_EQ(count_events(w, FX_BOSS_RISE), 61u);
}

// Covers the tick in which the row is awake but step_boss has not yet set woken: a move may
// already begin there.
TEST(BossWake, WakingRecordsHealthOnceAndTheRowMayMoveTheSameTick) {
  World w = boss_world(BOSS_EMBER_TYRANT, kBossHerald);
  w.mobs.awake[kBossRow] = 0;
  w.mobs.hp[kBossRow] = 640;
  guarded_player(w, 0, kBossAt.x + px(100), kBossAt.y);
  step_boss(w);  // asleep: nothing
  EXPECT_EQ(w.boss.woken, 0);
  mob_tick(w);  // the row wakes in the mob step and begins a move at once
  EXPECT_EQ(w.mobs.awake[kBossRow], 1);
  EXPECT_EQ(w.boss.move, BOSS_MOVE_GORE);
  step_boss(w);
  EXPECT_EQ(w.boss.woken, 1);
  EXPECT_EQ(w.boss.max_hp, 640);
  EXPECT_EQ(w.boss.cooldown, 30);
  ASSERT_EQ(count_events(w, FX_BOSS_WAKE), 1u);
  const GameEvent& e = w.events.newest();
  EXPECT_EQ(e.kind, FX_BOSS_WAKE);
  EXPECT_EQ(e.a, BOSS_EMBER_TYRANT);
  EXPECT_EQ(e.b, kBossHerald);
  // A second recording of the health would now show 10 instead of 640.
  w.mobs.hp[kBossRow] = 10;
  mob_tick(w);
  step_boss(w);
  EXPECT_EQ(count_events(w, FX_BOSS_WAKE), 1u);
  EXPECT_EQ(w.boss.max_hp, 640);
}

// Each case breaks one condition of boss_alive and leaves the others valid.
TEST(BossWake, NoBossWithoutATierOnTheTownOrForAnotherKind) {
  for (int c = 0; c < 3; ++c) {
    World w = boss_world(BOSS_GRAVEWRIGHT, kBossFull);
    if (c == 0) w.floor_info.objective.boss_mode = 0;
    if (c == 1) w.floor = 0;
    if (c == 2) w.mobs.kind[kBossRow] = 3;
    EXPECT_FALSE(boss_alive(w)) << c;
    step_boss(w);
    EXPECT_EQ(w.boss.woken, 0) << c;
  }
  World w = boss_world(BOSS_GRAVEWRIGHT, kBossFull);
  // The table has 32 rows, so the index has to be checked before the row is read.
  w.floor_info.objective.target_rows[0] = 500;  // past the table
  EXPECT_FALSE(boss_alive(w));
}

TEST(BossWake, DebugKillHitsTheLivingBossForItsHealthPlusOne) {
  World w = boss_world(BOSS_GRAVEWRIGHT, kBossFull);
  w.mobs.hp[kBossRow] = 321;
  debug_kill_boss(w);
  EXPECT_LE(w.mobs.hp[kBossRow], 0);
  EXPECT_EQ(w.mobs.alive[kBossRow], 0);
  // Kept to show that a second call deals no further damage to the dead row.
  const int32_t hp = w.mobs.hp[kBossRow];
  debug_kill_boss(w);  // dead: nothing
  EXPECT_EQ(w.mobs.hp[kBossRow], hp);
}

TEST(BossWake, DeathResetFreesHazardsAndStopsTheMove) {
  World w = boss_world(BOSS_GRAVEWRIGHT, kBossFull);
  add_hazard(w, kHazardDisc, 1, 1, 1, 0, 0, 0, 9, 1, 0);
  w.boss.move = 5;
  w.boss.raised = 7;
  boss_death_reset(w.boss);
  EXPECT_EQ(busy_hazards(w), 0u);
  EXPECT_EQ(w.boss.move, 0);
  // The raise count outlives the reset, so the limit of 60 still counts earlier raises.
  EXPECT_EQ(w.boss.raised, 7);
}

// What one stretch of a fight showed: moves in the order they began, event kinds without repeats,
// and the peak values of single ticks.
struct FightLog {
  std::vector<uint8_t> moves;
  std::set<uint8_t> events;
  size_t max_hazards = 0;
  size_t max_adds = 0;
  int64_t longest_step2 = 0;  // squared, units
};

// The real mob step and boss phase for `ticks` ticks, logging what the fight shows.
void fight(World& w, uint32_t ticks, FightLog& log) {
  for (uint32_t t = 0; t < ticks; ++t) {
    const Vec2 before = boss_pos(w);
    mob_tick(w);
    step_boss(w);
    // Goes back from the newest event and stops at the first one of another tick. The index drops
    // right after the test, so an empty list ends the loop at once.
    for (size_t i = w.events.size(); i-- > 0 && w.events[i].tick == w.tick;) log.events.insert(w.events[i].kind);
    if (move_began(w)) log.moves.push_back(w.boss.move);
    log.max_hazards = std::max(log.max_hazards, busy_hazards(w));
    log.max_adds = std::max(log.max_adds, living_adds(w));
    // Measured across both steps, so a shift made by either one counts.
    log.longest_step2 = std::max(log.longest_step2, dist2(before.x, before.y, boss_pos(w).x, boss_pos(w).y));
    w.players[0].hp = w.players[0].max_hp;  // keep the target standing
  }
}

// An empty list passes, so a caller has to check separately that moves were logged.
bool all_in(const std::vector<uint8_t>& moves, std::set<uint8_t> allowed) {
  return std::all_of(moves.begin(), moves.end(), [&](uint8_t m) { return allowed.count(m) != 0; });
}

TEST(BossFight, EachBossFightsThroughBothPhases) {
  struct Case {
    uint8_t kind;
    std::set<uint8_t> phase1, phase2;
  };
  // The sets hold move numbers. Phase two adds 5 for the first boss and 10 for the second; the
  // third keeps the same three.
  const Case cases[] = {
      {BOSS_GRAVEWRIGHT, {2, 3, 4}, {2, 3, 4, 5}},
      {BOSS_MIRE_QUEEN, {6, 7, 8, 9}, {6, 7, 8, 9, 10}},
      {BOSS_EMBER_TYRANT, {11, 12, 13}, {11, 12, 13}},
  };
  for (const Case& c : cases) {
    World w = boss_world(c.kind, kBossFull, 64);
    w.mobs.awake[kBossRow] = 0;
    PlayerSlot& s = put_player(w, 0, kBossAt.x + px(110), kBossAt.y + px(20));
    // This player has no guard, so hits land and hits_taken can grow. The large health outlasts a
    // tick, and fight refills it afterwards.
    s.hp = s.max_hp = 1000000;
    FightLog one;
    fight(w, 700, one);
    EXPECT_EQ(w.boss.woken, 1);
    EXPECT_EQ(w.boss.second_phase, 0);
    EXPECT_TRUE(one.events.count(FX_BOSS_WAKE)) << int(c.kind);
    EXPECT_TRUE(one.events.count(FX_BOSS_BLAST)) << int(c.kind);
    EXPECT_GE(one.moves.size(), 6u);
    EXPECT_TRUE(all_in(one.moves, c.phase1)) << int(c.kind);
    EXPECT_GT(one.max_hazards, 0u);
    EXPECT_GT(w.players[0].hits_taken, 0u);

    // Just under half: with 1000 recorded at waking this gives 499.
    w.mobs.hp[kBossRow] = w.boss.max_hp / 2 - 1;
    FightLog two;
    fight(w, 700, two);
    EXPECT_EQ(w.boss.second_phase, 1);
    EXPECT_TRUE(two.events.count(FX_BOSS_PHASE)) << int(c.kind);
    // Stops here on an empty log, since the next lines read the first move and step past it.
    ASSERT_FALSE(two.moves.empty());
    EXPECT_EQ(two.moves[0], BOSS_MOVE_ROAR);
    EXPECT_TRUE(all_in({two.moves.begin() + 1, two.moves.end()}, c.phase2)) << int(c.kind);

    if (c.kind == BOSS_GRAVEWRIGHT) {
      EXPECT_TRUE(one.events.count(FX_BOSS_RISE));
      EXPECT_GT(one.max_adds, 0u);  // goblin veterans below floor 9, shellbacks here
      // The set check above would pass without the new move, so its use is asked for separately.
      EXPECT_TRUE(std::count(two.moves.begin(), two.moves.end(), kMoveDeathRings) > 0);
    }
    if (c.kind == BOSS_MIRE_QUEEN) {
      EXPECT_TRUE(one.events.count(FX_SPIT));
      EXPECT_GT(one.max_adds, 0u);  // slimes of the brood
      EXPECT_TRUE(std::count(two.moves.begin(), two.moves.end(), BOSS_MOVE_SPIT_RING) > 0);
    }
    if (c.kind == BOSS_EMBER_TYRANT) {
      // The gore's dash covers a line of up to 230 px in six ticks: far more than a walking step.
      EXPECT_GT(one.longest_step2, int64_t{px(8)} * px(8));
    }
    EXPECT_LE(two.max_hazards, kBossHazards);
  }
}

}  // namespace
}  // namespace zun
