/*
 * Checks how mob table rows are filled, reloaded and brought back to life, and which kinds may be
 * rolled or named as quest targets. Several tests lean on the random stream: a draw adds kGamma to
 * the Rng state and mixes the sum, so a test can predict the value first and then compare states
 * to prove how many draws were spent. Respawning is the longest path, and replay_respawn repeats
 * it draw by draw on a copy of the stream. A change in the order or number of draws therefore
 * fails here even if the positions still look plausible.
 */
#include "sim/mobs/population.hpp"

#include <gtest/gtest.h>

#include "sim/stats/balance.hpp"

namespace zun {
namespace {

TEST(MobTable, FreshRowsNeverRespawnAndBelongToNoPack) {
  MobTable t = MobTable::with_len(5);
  EXPECT_EQ(t.len(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(t.respawn_tick[i], kNoRespawn);
    EXPECT_EQ(t.pack[i], kPackNone);
    EXPECT_EQ(t.alive[i], 0);
    EXPECT_EQ(t.hp[i], 0);
  }
  // Every column has the row count.
  const size_t sizes[] = {t.x.size(), t.y.size(), t.prev_x.size(), t.prev_y.size(), t.hp.size(), t.kind.size(),
                          t.alive.size(), t.awake.size(), t.side_step.size(), t.respawn_tick.size(),
                          t.cooldown.size(), t.windup.size(), t.dot_ticks.size(), t.dot_owner.size(),
                          t.dot_source.size(), t.chill.size(), t.marks.size(), t.mark_ticks.size(),
                          t.mark_owner.size(), t.reaction_cooldown.size(), t.pack.size(), t.elite.size(),
                          t.charge.size(), t.charge_dx.size(), t.charge_dy.size()};
  for (size_t s : sizes) EXPECT_EQ(s, 5u);

  // The tick is very late, the grid is open and a player is present, so the kNoRespawn mark is the
  // one thing that holds these dead rows back.
  Rng rng{3};
  respawn_mobs(t, rng, TileGrid::filled(40, 40, 0), 1000000, std::vector<Vec2>{{20 * 4096, 20 * 4096}});
  EXPECT_EQ(rng.state, 3u);  // nothing was due, nothing drawn
  EXPECT_EQ(t, MobTable::with_len(5));
}

TEST(MobKinds, Columns) {
  for (uint32_t k = 0; k < kMobKindCount; ++k) EXPECT_EQ(mob_base_hp(k, floor_scaling(1)), MOB_KINDS[k].hp) << k;
  EXPECT_EQ(MOB_KINDS[3].reach, 5);
  EXPECT_EQ(MOB_KINDS[10].min_level, -1);
  EXPECT_EQ(MOB_KINDS[8].movement, kMoveSpitter);
  EXPECT_EQ(MOB_KINDS[9].movement, kMoveCharger);
  EXPECT_EQ(MOB_KINDS[6].taken_pct, 60);
}

TEST(SpawnMob, WritesTheRowAndDrawsOnce) {
  MobTable t = MobTable::with_len(4);
  // Row 2 is dirtied with leftovers of an earlier mob, so the checks below can tell a column that
  // spawn_mob resets from one it leaves as it was.
  t.dot_owner[2] = 5;
  t.mark_owner[2] = 4;
  t.charge_dx[2] = 200;
  t.marks[2] = 0x800;
  t.chill[2] = 9;
  t.pack[2] = 7;
  t.elite[2] = 3;
  t.respawn_tick[2] = 12;
  t.awake[2] = 1;
  Rng rng{77};
  // The expected draw is worked out before the call: the state moves from 77 to 77 + kGamma and is
  // then mixed. Reduced to 0, 1 or 2 and lowered by one, it gives a side step of -1, 0 or 1.
  const uint64_t draw = mix(77 + kGamma);
  spawn_mob(t, rng, 2, 1000, -2000, 3, 10);
  EXPECT_EQ(rng.state, 77 + kGamma);
  EXPECT_EQ(t.side_step[2], static_cast<int8_t>(range_of(draw, 3)) - 1);
  EXPECT_EQ(t.x[2], 1000);
  EXPECT_EQ(t.prev_x[2], 1000);
  EXPECT_EQ(t.y[2], -2000);
  EXPECT_EQ(t.prev_y[2], -2000);
  EXPECT_EQ(t.kind[2], 3);
  // Integer division drops the fraction: 80 * 868 = 69440, which gives 694 hit points.
  EXPECT_EQ(t.hp[2], 80 * 868 / 100);  // an ogre on floor 10
  EXPECT_EQ(t.alive[2], 1);
  EXPECT_EQ(t.awake[2], 0);
  EXPECT_EQ(t.respawn_tick[2], kNoRespawn);
  EXPECT_EQ(t.marks[2], 0);
  EXPECT_EQ(t.chill[2], 0);
  EXPECT_EQ(t.pack[2], kPackNone);
  EXPECT_EQ(t.elite[2], 0);
  // The owners and the charge direction keep their old values.
  EXPECT_EQ(t.dot_owner[2], 5);
  EXPECT_EQ(t.mark_owner[2], 4);
  EXPECT_EQ(t.charge_dx[2], 200);
  // Level 0 reads the town scaling: base hit points.
  spawn_mob(t, rng, 0, 0, 0, 1, 0);
  EXPECT_EQ(t.hp[0], 30);
}

TEST(SpawnMobDeathTest, RowOrKindOutOfRangeIsFatal) {
  MobTable t = MobTable::with_len(2);
  Rng rng{1};
  // With two rows, index 2 is the first one past the end. EXPECT_DEATH runs the call in a child
  // process, so the table and stream here stay unchanged for the second check.
  EXPECT_DEATH(spawn_mob(t, rng, 2, 0, 0, 0, 1), "fatal");
  EXPECT_DEATH(spawn_mob(t, rng, 0, 0, 0, 13, 1), "fatal");
}

TEST(RollMobKind, OneDrawByTheTownWeights) {
  // Weights 70, 22, 11 (sum 103): r < 70 goblins, r < 92 veterans, else hounds.
  int seen[3] = {0, 0, 0};
  for (uint64_t seed = 0; seed < 2000; ++seed) {
    Rng rng{seed};
    const uint32_t r = range_of(mix(seed + kGamma), 103);
    const uint8_t k = roll_mob_kind(rng);
    ASSERT_EQ(rng.state, seed + kGamma);
    // The bounds are half open: 69 is a goblin, 70 and 91 are veterans, 92 is a hound. ASSERT
    // leaves the test on a mismatch, so a wrong kind can't index past the three counters below.
    ASSERT_EQ(k, r < 70 ? 0 : (r < 92 ? 1 : 2)) << seed;
    ++seen[k];
  }
  EXPECT_GT(seen[0], seen[1]);
  EXPECT_GT(seen[1], seen[2]);
  EXPECT_GT(seen[2], 0);
}

TEST(LoadFloorMobs, PartyScaling) {
  struct Case {
    uint32_t players;
    uint8_t modifier;
    int32_t hp_in, hp_out;
  };
  // Each player after the first adds 50 %, and zero players count as one: 2 players give 150 %, so
  // 40 becomes 60. Modifier 3 then takes 65 % of that scale, cut to a whole percent: 150 * 65 /
  // 100 = 97, so 100 becomes 97. The hit points are cut as well, which turns 1 into 0. Modifiers
  // 255 and 1 leave the scale alone.
  const Case cases[] = {
      {1, 255, 40, 40},  {0, 255, 40, 40},  {2, 255, 40, 60},  {4, 255, 40, 100}, {6, 255, 40, 140},
      {1, 3, 40, 26},    {2, 3, 100, 97},   {1, 3, 1, 0},      {1, 1, 40, 40},
  };
  for (const Case& c : cases) {
    MobTable t = MobTable::with_len(3);
    const MobSpawn s[] = {{100, 200, c.hp_in, 4, 9, -1, 1 | ELITE_FAST}};
    load_floor_mobs(t, s, c.players, c.modifier);
    EXPECT_EQ(t.hp[0], c.hp_out) << c.players << " players, modifier " << int{c.modifier};
    EXPECT_EQ(t.alive[0], 1);  // alive even at 0 hit points
  }
  EXPECT_EQ(floor_mob_hp_scale(6, 0), 350);
  EXPECT_EQ(floor_mob_hp_scale(1, 3), 65);
  EXPECT_EQ(floor_mob_hp_scale(2, 3), 97);
}

TEST(LoadFloorMobs, ResetsEveryRowAndFillsFromTheList) {
  MobTable t = MobTable::with_len(4);
  Rng rng{5};
  // All four rows start alive and dirty although the list below has two entries, so rows 2 and 3
  // show whether the loader also clears what it doesn't fill.
  for (uint32_t i = 0; i < 4; ++i) spawn_mob(t, rng, i, 1, 1, 0, 1);
  for (size_t i = 0; i < 4; ++i) {
    t.awake[i] = 1;
    t.respawn_tick[i] = 3;
    t.dot_ticks[i] = 4;
    t.marks[i] = 0x801;
    t.mark_ticks[i] = 6;
    t.reaction_cooldown[i] = 7;
    t.pack[i] = 2;
    t.elite[i] = 9;
    t.charge[i] = 5;
    t.cooldown[i] = 8;
    t.windup[i] = 8;
    t.chill[i] = 8;
  }
  const MobSpawn s[] = {
      {10, 20, 30, 0, 2, 1, 0},
      {11, 21, 31, 1, 7, -1, 1 | ELITE_SHIELDED | ELITE_ENRAGED},
  };
  const Rng before = rng;
  load_floor_mobs(t, s, 1, 255);
  EXPECT_EQ(rng, before);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(t.x[i], s[i].x);
    EXPECT_EQ(t.prev_x[i], s[i].x);
    EXPECT_EQ(t.y[i], s[i].y);
    EXPECT_EQ(t.prev_y[i], s[i].y);
    EXPECT_EQ(t.hp[i], s[i].hp);
    EXPECT_EQ(t.kind[i], s[i].kind);
    EXPECT_EQ(t.side_step[i], s[i].side);
    EXPECT_EQ(t.pack[i], s[i].pack);
    EXPECT_EQ(t.elite[i], s[i].elite);
    EXPECT_EQ(t.alive[i], 1);
    EXPECT_EQ(t.cooldown[i], 0);
    EXPECT_EQ(t.windup[i], 0);
    EXPECT_EQ(t.chill[i], 0);
  }
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(t.awake[i], 0);
    EXPECT_EQ(t.respawn_tick[i], kNoRespawn);
    EXPECT_EQ(t.dot_ticks[i], 0);
    EXPECT_EQ(t.marks[i], 0);
    EXPECT_EQ(t.mark_ticks[i], 0);
    EXPECT_EQ(t.reaction_cooldown[i], 0);
    EXPECT_EQ(t.charge[i], 0);
  }
  EXPECT_EQ(t.alive[2], 0);
  EXPECT_EQ(t.alive[3], 0);
  EXPECT_EQ(t.pack[3], kPackNone);
  EXPECT_EQ(t.elite[3], 0);

  // A list longer than the table is cut to it; an empty list leaves every row dead.
  std::vector<MobSpawn> many(6, MobSpawn{1, 1, 5, 0, 0, 0, 0});
  load_floor_mobs(t, many, 1, 255);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(t.alive[i], 1);
  // The rows are alive from the previous load, so this shows that an empty list still clears the
  // table.
  load_floor_mobs(t, {}, 1, 255);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(t.alive[i], 0);
  MobTable empty = MobTable::with_len(0);
  load_floor_mobs(empty, many, 1, 255);
  EXPECT_EQ(empty.len(), 0u);
}

// The respawn of one row, step by step as the rules give it: the expected position and the stream after.
struct Expected {
  bool spawned = false;
  int32_t x = 0, y = 0;
  // The stream after the last draw; the next row's replay must start from it, because all rows
  // share one stream.
  Rng after;
};
// Takes the stream by value, so the caller's own stream doesn't move. The list of players must not
// be empty, since the first draw picks an index into it. That pick happens once per row, and all
// four attempts stay with the same player.
Expected replay_respawn(Rng rng, const TileGrid& g, std::span<const Vec2> present) {
  Expected e;
  const Vec2 p = present[rng.range(static_cast<uint32_t>(present.size()))];
  for (int a = 0; a < 4 && !e.spawned; ++a) {
    int64_t dx, dy;
    // Draws offsets of -256 to 256 until the squared length lies in 4097 to 65536, a ring from
    // just over 64 to 256. A rejected pair still costs two draws. The inner limit also keeps the
    // divisor d at 64 or more.
    do {
      dx = int64_t{rng.range(513)} - 256;
      dy = int64_t{rng.range(513)} - 256;
    } while (dx * dx + dy * dy < 4097 || dx * dx + dy * dy > 65536);
    const int64_t d = static_cast<int64_t>(isqrt(static_cast<uint64_t>(dx * dx + dy * dy)));
    const int64_t dist = 380 + rng.range(181);
    // The direction is scaled to 256 and cut to an integer before it is multiplied by the
    // distance, and that order decides the result. For dx = dy = 100, d is 141 and 25600 / 141 =
    // 181, so a distance of 380 gives 68780; multiplying first would give 68992. The clamp keeps
    // the point half a tile inside the map.
    const int64_t x = std::clamp<int64_t>(dx * 256 / d * dist + p.x, 2048, g.width * 4096 - 2048);
    const int64_t y = std::clamp<int64_t>(dy * 256 / d * dist + p.y, 2048, g.height * 4096 - 2048);
    if (g.tile_at(static_cast<int32_t>(x), static_cast<int32_t>(y)) == 0) {
      e.spawned = true;
      e.x = static_cast<int32_t>(x);
      e.y = static_cast<int32_t>(y);
      // These two draws are spent only on a free tile, so a blocked attempt goes straight on to
      // the next offset.
      rng.next_u64();  // the kind
      rng.next_u64();  // the side step
    }
  }
  e.after = rng;
  return e;
}

TEST(RespawnMobs, DeadRowsReturnAwakeAfterTheirDelay) {
  TileGrid g = TileGrid::filled(128, 128, 0);
  MobTable t = MobTable::with_len(6);
  Rng rng{11};
  // Both players stand at least 58 tiles from the map's far edges. The longest throw, 560 * 256
  // units, is 35 tiles, so the border clamp never shortens a distance in this test.
  const std::vector<Vec2> players = {{64 * 4096, 64 * 4096}, {60 * 4096, 70 * 4096}};
  const uint32_t died = 500;
  for (size_t i = 0; i < 6; ++i) t.respawn_tick[i] = died + kRespawnDelayTicks;
  t.respawn_tick[4] = kNoRespawn;  // never
  t.alive[5] = 1;                  // alive rows are left alone
  t.respawn_tick[5] = 0;

  // One tick before the delay ends, nothing may happen, not even a draw.
  respawn_mobs(t, rng, g, died + kRespawnDelayTicks - 1, players);
  EXPECT_EQ(rng.state, 11u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(t.alive[i], 0);

  Rng want = rng;
  respawn_mobs(t, rng, g, died + kRespawnDelayTicks, players);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Expected e = replay_respawn(want, g, players);
    ASSERT_TRUE(e.spawned);
    // Rows are served in ascending order from one stream, so each replay continues where the
    // previous one stopped.
    want = e.after;
    EXPECT_EQ(t.x[i], e.x);
    EXPECT_EQ(t.y[i], e.y);
    EXPECT_EQ(t.alive[i], 1);
    EXPECT_EQ(t.awake[i], 1);
    EXPECT_EQ(t.respawn_tick[i], kNoRespawn);
    EXPECT_LE(t.kind[i], 2);
    EXPECT_EQ(t.hp[i], MOB_KINDS[t.kind[i]].hp);
    bool near_one = false;
    for (Vec2 p : players) {
      const int64_t d2 = dist2(t.x[i], t.y[i], p.x, p.y);
      // Rounding of the direction shifts the distance a little off the drawn 380 to 560, hence the
      // wider band. Squares are compared in 64 bits because 561 * 256 squared doesn't fit in 32.
      // Either player will do, as the table doesn't tell which one was picked.
      near_one |= d2 >= int64_t{377 * 256} * (377 * 256) && d2 <= int64_t{561 * 256} * (561 * 256);
    }
    EXPECT_TRUE(near_one);
  }
  // Equal streams also prove that rows 4 and 5 drew nothing.
  EXPECT_EQ(rng, want);
  EXPECT_EQ(t.alive[4], 0);
}

TEST(RespawnMobs, WallsFourTimesLeaveTheRowDeadWithTheDrawsSpent) {
  TileGrid g = TileGrid::filled(64, 64, 1);
  MobTable t = MobTable::with_len(1);
  t.respawn_tick[0] = 0;
  const std::vector<Vec2> players = {{32 * 4096, 32 * 4096}};
  Rng rng{21};
  const Expected e = replay_respawn(rng, g, players);
  ASSERT_FALSE(e.spawned);
  respawn_mobs(t, rng, g, 7, players);
  EXPECT_EQ(t.alive[0], 0);
  EXPECT_EQ(rng, e.after);
  EXPECT_GE(rng.state - 21, 13 * kGamma);  // the pick and at least three draws per attempt
  // Nobody present: no respawn and no draw.
  Rng quiet{21};
  // The grid is open this time, so only the missing players can stop the respawn, and they must do
  // so before the pick.
  respawn_mobs(t, quiet, TileGrid::filled(64, 64, 0), 7, {});
  EXPECT_EQ(quiet.state, 21u);
  EXPECT_EQ(t.alive[0], 0);
}

TEST(RespawnMobs, PositionsStayHalfATileInsideTheMap) {
  // A player in the corner: most offsets point outside and are clamped to the border.
  TileGrid g = TileGrid::filled(40, 40, 0);
  MobTable t = MobTable::with_len(50);
  const std::vector<Vec2> players = {{100, 100}};
  Rng rng{4};
  respawn_mobs(t, rng, g, 0, players);  // fresh rows never respawn
  for (size_t i = 0; i < 50; ++i) t.respawn_tick[i] = 0;
  respawn_mobs(t, rng, g, 0, players);
  for (size_t i = 0; i < 50; ++i) {
    // Every tile is open, so even a clamped point is free and the first attempt succeeds. Tick 0
    // meets a respawn tick of 0, so a row is due on the very tick it names.
    ASSERT_EQ(t.alive[i], 1);
    EXPECT_GE(t.x[i], 2048);
    EXPECT_GE(t.y[i], 2048);
    EXPECT_LE(t.x[i], 40 * 4096 - 2048);
    EXPECT_LE(t.y[i], 40 * 4096 - 2048);
  }
}

TEST(QuestTargetMobKinds, KindsByMinimumLevel) {
  struct Case {
    int64_t level;
    uint32_t lo, hi;
    std::vector<uint8_t> want;
  };
  // Both ends of the kind range are included, and a low end above the high end gives an empty
  // list. At level 5, kinds 5, 6 and 9 are still missing. The vectors are compared in order, so
  // the result must be ascending.
  const Case cases[] = {
      {0, 0, 9, {}},
      {1, 0, 9, {0, 1, 2}},
      {5, 0, 9, {0, 1, 2, 3, 4, 7, 8}},
      {9, 0, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {1000, 0, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},  // bosses never
      {5, 3, 4, {3, 4}},
      {5, 4, 3, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(quest_target_mob_kinds(c.level, c.lo, c.hi), c.want) << c.level;
  EXPECT_DEATH(quest_target_mob_kinds(100, 0, 13), "fatal");
}

}  // namespace
}  // namespace zun
