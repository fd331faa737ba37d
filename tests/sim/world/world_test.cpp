/*
 * Checks that worlds are deterministic and that creation, ticking and a few helpers leave the
 * expected state. Two configs that differ in open_field cover a town and a scattered field, and
 * script supplies repeatable input. Determinism is tested by stepping two worlds side by side and
 * by replay_inputs, which must reach the same state_hash as stepping by hand. Other tests set
 * fields of a World directly, call one function or one step, and read the result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/core/tags.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/lists.hpp"
#include "sim/world/world.hpp"

namespace zun {
namespace {

SimConfig town_config() {
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = 300;
  c.seed = 0x5EEDu;
  c.width_px = 2048;
  c.height_px = 2048;
  return c;
}

SimConfig field_config() {
  SimConfig c = town_config();
  c.open_field = 1;
  return c;
}

// A scripted game: players come and go, move, aim and press buttons.
std::vector<TickInput> script(uint32_t ticks) {
  std::vector<TickInput> out;
  // A fixed seed gives the same script on each run, so a failing tick can be found again.
  Rng r{77};
  uint8_t presence = 0;
  for (uint32_t t = 0; t < ticks; ++t) {
    TickInput in;
    // presence carries over between ticks: one slot is flipped every 37 ticks and tick 5 brings
    // all six in, so the script contains both joins and leaves.
    if (t % 37 == 0) presence ^= static_cast<uint8_t>(1u << r.range(6));
    if (t == 5) presence |= 0x3F;
    in.presence = presence;
    in.saved_characters = static_cast<uint8_t>(t % 11 == 0 ? presence : 0);
    for (auto& p : in.players) {
      p.buttons = static_cast<uint16_t>(r.next_u32() & 0x1FFF);
      // The draw is made signed before 127 is taken off, so that 0 gives -127 and does not wrap.
      p.move_x = static_cast<int8_t>(static_cast<int32_t>(r.range(255)) - 127);
      p.move_y = static_cast<int8_t>(static_cast<int32_t>(r.range(255)) - 127);
      p.aim_x = static_cast<int8_t>(static_cast<int32_t>(r.range(15)) - 7);
      p.command = Command::make(static_cast<uint8_t>(t % 15 + 1), static_cast<uint8_t>(r.range(16)), 0);
    }
    out.push_back(in);
  }
  return out;
}

TEST(WorldCreate, SameConfigGivesEqualWorldsThatStayEqual) {
  for (const SimConfig& c : {town_config(), field_config()}) {
    World a = create(c), b = create(c);
    ASSERT_EQ(a.grid.tiles, b.grid.tiles);
    ASSERT_EQ(state_hash(a), state_hash(b));
    const uint64_t fresh = state_hash(a);
    for (const TickInput& in : script(400)) {
      step(a, in);
      step(b, in);
      // Stops at the first tick that differs, so the message names where the two worlds parted.
      ASSERT_EQ(state_hash(a), state_hash(b)) << "tick " << a.tick;
    }
    EXPECT_EQ(a.players, b.players);
    EXPECT_EQ(a.events, b.events);
    EXPECT_EQ(a.tick, 400u);
    EXPECT_NE(state_hash(a), fresh);
  }
}

// The open-field map and mob scatter of seed 7, worked out separately from the rules (40 blocks in 42
// tries, then per row two draws a try, the kind over the weights 70, 22, 11 and the side step), not copied
// from this code. By hand for row 12: its first try (216552, 288483) lies 206 px from the centre, inside
// the 250 px ring, and is refused; the second is taken.
TEST(WorldCreate, OpenFieldScatterAsWorkedOut) {
  SimConfig c = field_config();
  c.seed = 7;
  c.mob_count = 64;
  const World w = create(c);
  size_t walls = 0;
  // Adds up tile values, which counts walls as long as a wall is 1 and floor is 0. Forty blocks of
  // 9 tiles make 360.
  for (uint8_t t : w.grid.tiles) walls += t;
  EXPECT_EQ(walls, 360u);
  // The stream's state after creation depends on how many draws were made, so one extra draw fails
  // here even if the sampled rows still match.
  EXPECT_EQ(w.rng.state, 0x3a0c5c79cc465ba1ull);
  EXPECT_EQ(alive_mob_count(w), 64u);
  struct Row {
    uint32_t row;
    int32_t x, y;
    uint8_t kind;
    int8_t side;
    int32_t hp;
  };
  const Row rows[] = {
      {0, 198356, 132929, 2, 0, 8},   {1, 6236, 263606, 0, 0, 10},    {2, 389970, 153561, 0, -1, 10},
      {3, 298296, 474442, 1, 0, 30},  {4, 287317, 498389, 0, 1, 10},  {5, 393920, 93972, 0, 1, 10},
      {12, 348832, 316735, 0, -1, 10}, {63, 249198, 472828, 0, -1, 10},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(w.mobs.x[r.row], r.x) << r.row;
    EXPECT_EQ(w.mobs.y[r.row], r.y) << r.row;
    EXPECT_EQ(w.mobs.kind[r.row], r.kind) << r.row;
    EXPECT_EQ(w.mobs.side_step[r.row], r.side) << r.row;
    EXPECT_EQ(w.mobs.hp[r.row], r.hp) << r.row;
    EXPECT_EQ(w.mobs.awake[r.row], 1) << r.row;
  }
}

TEST(MaxHpRefresh, ARiseHealsOnlyAStandingPlayerAndADropCutsTheHp) {
  // Gear +50 HP: the derived maximum goes from 100 to 150.
  for (const bool downed : {false, true}) {
    World w = create(town_config());
    PlayerSlot& s = w.players[0];
    s.present = true;
    s.downed = downed;
    s.max_hp = 100;
    // A downed player stays at 0 hp when the maximum rises; a standing one gains the full
    // difference, 90 + 50 = 140.
    s.hp = downed ? 0 : 90;
    w.gear[0].max_hp = 50;
    refresh_max_hp(w, 0);
    EXPECT_EQ(s.max_hp, 150) << downed;
    EXPECT_EQ(s.hp, downed ? 0 : 140) << downed;
    s.hp = 140;
    w.gear[0].max_hp = 0;
    refresh_max_hp(w, 0);
    EXPECT_EQ(s.max_hp, 100) << downed;
    EXPECT_EQ(s.hp, 100) << downed;
  }
}

TEST(WorldCreate, ReplayOfTheSameLogGivesTheSameDigest) {
  const auto log = script(250);
  World w = create(town_config());
  for (const TickInput& in : log) step(w, in);
  EXPECT_EQ(replay_inputs(town_config(), log), state_hash(w));
  EXPECT_EQ(replay_inputs(town_config(), {}), state_hash(create(town_config())));
  // A different last input shows in the digest.
  auto other = log;
  ASSERT_EQ(other.size(), 250u);
  // Flips slot 1 in the last tick only, so the digest has to react to a single step.
  other[249].presence ^= 2;
  EXPECT_NE(replay_inputs(town_config(), other), state_hash(w));
}

TEST(WorldCreate, StreamStartsAtTheSeedOnlyForFloorWorlds) {
  EXPECT_EQ(create(town_config()).rng.state, town_config().seed);
  // Creating an open field draws from the stream for blocks and mobs, so it has moved on from the
  // seed.
  EXPECT_NE(create(field_config()).rng.state, field_config().seed);
}

TEST(WorldCreate, TownHasNoLivingMobsAndFreshTables) {
  World w = create(town_config());
  EXPECT_EQ(alive_mob_count(w), 0u);
  EXPECT_EQ(w.mobs.len(), 300u);
  EXPECT_EQ(w.hit_flash.size(), 300u);
  EXPECT_EQ(w.tick, 0u);
  EXPECT_EQ(w.floor, 0u);
  EXPECT_TRUE(w.events.empty());
  for (const PlayerSlot& s : w.players) {
    EXPECT_FALSE(s.present);
    EXPECT_EQ(s.bar[0], kNoSkill);
    EXPECT_EQ(s.weapon_link, kNoSkill);
  }
  for (const AttackIntent& a : w.attacks) EXPECT_EQ(a.kind, kNoAttack);
  EXPECT_EQ(w.bolts.hits[191][2], kNoMobHit);
}

TEST(WorldCreate, OpenFieldScatterKeepsClearOfTheCentreAndWalls) {
  const World w = create(field_config());
  // 2048 is half a tile in units. Distances are squared in 64 bits, because 64000 * 64000 is
  // 4096000000 and does not fit an int32_t.
  const int64_t cx = int64_t{w.grid.width} * 2048, cy = int64_t{w.grid.height} * 2048;
  // Without a living mob the loop below would check nothing.
  EXPECT_GT(alive_mob_count(w), 0u);
  for (size_t i = 0; i < w.mobs.len(); ++i) {
    if (!w.mobs.alive[i]) continue;
    EXPECT_GE(dist2(w.mobs.x[i], w.mobs.y[i], cx, cy), int64_t{64000} * 64000) << i;
    EXPECT_EQ(w.grid.tile(tile_of(w.mobs.x[i]), tile_of(w.mobs.y[i])), kTileFloor) << i;
    EXPECT_EQ(w.mobs.awake[i], 1);
  }
  EXPECT_EQ(w.spawn_tile, (TileXY{w.grid.width / 2, w.grid.height / 2}));
  EXPECT_EQ(w.exit_tile, kNoTile);
}

TEST(WorldStep, TickStartCountsDownFlashesAndKeepsPreviousMobPositions) {
  World w = create(town_config());
  // One counter above zero and one at it: the second must stay at 0 and not wrap.
  w.hit_flash[0] = 4;
  w.hit_flash[1] = 0;
  w.mobs.x[2] = 12345;
  w.mobs.y[2] = 777;
  w.hit_counter = 9;
  step(w, TickInput{});
  EXPECT_EQ(w.tick, 1u);
  EXPECT_EQ(w.hit_counter, 0u);
  EXPECT_EQ(w.hit_flash[0], 3);
  EXPECT_EQ(w.hit_flash[1], 0);
  EXPECT_EQ(w.mobs.prev_x[2], 12345);
  EXPECT_EQ(w.mobs.prev_y[2], 777);
}

TEST(WorldEvents, PushKeepsTheNewest512AndAmbushHasItsValues) {
  World w = create(town_config());
  for (int32_t i = 0; i < 513; ++i) push_event(w, GameEvent{0, i, 0, 0, 0, kNoPlayer, 0, FX_SPARK});
  ASSERT_EQ(w.events.size(), 512u);
  EXPECT_EQ(w.events[0].x, 1);  // the first pushed is gone
  // Moves the tick to 1, so the event below shows that it is stamped with the world's tick.
  step(w, TickInput{});
  push_ambush_fx(w, 4, -10, 20);
  EXPECT_EQ(w.events.newest(), (GameEvent{1, -10, 20, 3, 0, 4, 0, FX_AMBUSH}));
}

TEST(PresentPlayers, ListsPresentSlotsInOrder) {
  World w = create(town_config());
  TickInput in;
  in.presence = 0b101010;
  step(w, in);
  const auto list = present_player_indices(w.players);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], 3);
  EXPECT_EQ(list[2], 5);
}

TEST(PackIds, LeavesOutRowsInNoPack) {
  const std::vector<int16_t> pack = {-1, 4, 7, -1, 2};
  const std::vector<uint32_t> rows = {4, 0, 2, 3, 1, 1};
  // Rows 0 and 3 have pack -1 and drop out; row 1 is listed twice and its 4 appears twice, so
  // order and duplicates are kept. PackIdSeq must yield the same values one at a time.
  EXPECT_EQ(pack_ids_of(rows, pack), (std::vector<int16_t>{2, 7, 4, 4}));
  PackIdSeq seq{rows, pack};
  std::vector<int16_t> lazy;
  while (auto v = seq.next()) lazy.push_back(*v);
  EXPECT_EQ(lazy, (std::vector<int16_t>{2, 7, 4, 4}));
}

}  // namespace
}  // namespace zun
