#include "sim/events/chest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include "sim/core/input.hpp"
#include "sim/flow/flow_field.hpp"
#include "sim/items/item_tables.hpp"
#include "sim/objective/objective.hpp"
#include "sim/stats/balance.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/fx.hpp"
#include "sim/world/world.hpp"

namespace zun {
namespace {

constexpr Vec2 kChestTile{20, 20};
constexpr Vec2 kC{20 * 4096 + 2048, 20 * 4096 + 2048};

SimConfig config_of(uint64_t seed, uint32_t depth = 0) {
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = 64;
  c.seed = seed;
  c.width_px = 2048;
  c.height_px = 2048;
  c.start_depth = depth;
  return c;
}

// The party of `presence` standing on the chest of an open 48 x 48 floor with number `floor` and no mobs.
World chest_world(uint32_t floor, uint8_t presence) {
  World w = create(config_of(3));
  TickInput in;
  in.presence = presence;
  step(w, in);
  w.grid = TileGrid::filled(48, 48, kTileFloor);
  w.flow = FlowField::make(w.grid);
  w.floor = floor;
  w.floor_info.chest = kChestTile;
  for (PlayerSlot& s : w.players) s.x = kC.x, s.y = kC.y;
  return w;
}

// One chest tick at the next tick number; nobody presses anything unless told.
void chest_tick(World& w, uint8_t pressing = 0) {
  w.tick += 1;
  for (uint8_t p = 0; p < kPlayers; ++p) w.pressed_buttons[p] = (pressing >> p) & 1u ? BTN_INTERACT : 0;
  step_chest(w);
}

std::vector<GameEvent> events_of(const World& w, uint8_t kind) {
  std::vector<GameEvent> out;
  for (size_t i = 0; i < w.events.size(); ++i)
    if (w.events[i].kind == kind) out.push_back(w.events[i]);
  return out;
}

std::vector<uint32_t> alive_rows(const World& w) {
  std::vector<uint32_t> out;
  for (uint32_t r = 0; r < w.mobs.len(); ++r)
    if (w.mobs.alive[r]) out.push_back(r);
  return out;
}

size_t drops_of(const World& w, uint8_t owner) {
  size_t n = 0;
  for (const GroundSlot& g : w.loot.ground.slots) n += g.owner == owner ? 1 : 0;
  return n;
}

TEST(ChestCurse, WhoCanCurseTheChest) {
  struct Case {
    const char* what;
    int32_t dx;        // the pressing player's offset from the chest centre, in units
    bool downed;
    uint8_t pressing;  // slots that newly press interact
    uint8_t curser;    // expected, 255 for none
  };
  const Case cases[] = {
      {"standing, pressing, on the chest", 0, false, 0b10, 1},
      {"exactly 26 px away", 6656, false, 0b10, 1},
      {"27 px away", 6912, false, 0b10, kNoPlayer},
      {"downed", 0, true, 0b10, kNoPlayer},
      {"held but not newly pressed", 0, false, 0, kNoPlayer},
      {"two pressing: the lower slot", 0, false, 0b1010, 1},
      {"an empty slot pressing", 0, false, 0b100000, kNoPlayer},
  };
  for (const Case& k : cases) {
    World w = chest_world(2, 0b1011);
    w.players[1].x = kC.x + k.dx;
    w.players[1].downed = k.downed;
    w.held_buttons[1] = BTN_INTERACT;
    chest_tick(w, k.pressing);
    const std::vector<GameEvent> e = events_of(w, FX_CHEST_CURSE);
    if (k.curser == kNoPlayer) {
      EXPECT_TRUE(e.empty()) << k.what;
      EXPECT_EQ(w.countdown, Countdown{}) << k.what;
      continue;
    }
    ASSERT_EQ(e.size(), 1u) << k.what;
    EXPECT_EQ(e[0], (GameEvent{w.tick, kC.x, kC.y, 600, 0, k.curser, 0, FX_CHEST_CURSE})) << k.what;
    EXPECT_EQ(w.countdown, (Countdown{w.tick + 600, 0, kCountdownCursed})) << k.what;
    EXPECT_TRUE(alive_rows(w).empty()) << "the first wave comes on the next tick";
  }
}

TEST(ChestWaves, TenWavesThenTheChestOpens) {
  World w = chest_world(2, 0b111);  // three players: 200 % hit points
  w.floor_info.modifier = MOD_BRITTLE_HORDE;  // does not thin the waves
  chest_tick(w, 0b1);
  const uint32_t T = w.tick;
  std::vector<uint32_t> wave_ticks;
  size_t wakes = 0;
  for (uint32_t i = 0; i < 600; ++i) {
    chest_tick(w);
    const std::vector<GameEvent> e = events_of(w, FX_WAKE);
    if (e.size() > wakes) {
      wave_ticks.push_back(w.tick - T);
      EXPECT_EQ(e.back(), (GameEvent{w.tick, kC.x, kC.y, 170, 0, kNoPlayer, 0, FX_WAKE}));
      wakes = e.size();
    }
    if (w.tick - T < 600) {
      EXPECT_EQ(w.countdown.phase, kCountdownCursed);
    }
  }
  EXPECT_EQ(wave_ticks, (std::vector<uint32_t>{1, 60, 120, 180, 240, 300, 360, 420, 480, 540}));
  EXPECT_EQ(w.countdown.phase, kCountdownSpent);
  EXPECT_EQ(w.countdown.wave, 10);
  ASSERT_EQ(events_of(w, FX_CHEST_OPEN).size(), 1u);
  EXPECT_EQ(events_of(w, FX_CHEST_OPEN)[0].tick, T + 600);

  const std::vector<uint32_t> rows = alive_rows(w);
  ASSERT_EQ(rows.size(), 40u);  // four a wave on floor 2, rows taken in order
  EXPECT_EQ(rows.back(), 39u);
  const FloorScaling sc = floor_scaling(2);
  for (uint32_t r : rows) {
    EXPECT_TRUE(w.mobs.awake[r]);
    EXPECT_EQ(w.mobs.hp[r], mob_base_hp(w.mobs.kind[r], sc) * 200 / 100) << r;
    const int64_t d2 = dist2(w.mobs.x[r], w.mobs.y[r], kC.x, kC.y);
    EXPECT_GE(d2, int64_t{129 * 256} * (129 * 256));
    EXPECT_LE(d2, int64_t{169 * 256} * (169 * 256));
  }
  // The first mob of the first wave goes along +x, the first of the second along +x+y.
  EXPECT_EQ(w.mobs.y[0], kC.y);
  EXPECT_GT(w.mobs.x[0], kC.x);
  EXPECT_GT(w.mobs.x[4], kC.x);
  EXPECT_EQ(w.mobs.x[4] - kC.x, w.mobs.y[4] - kC.y);

  // Spent: nothing more happens.
  const size_t events = w.events.size();
  chest_tick(w, 0b1);
  EXPECT_EQ(w.events.size(), events);
}

TEST(ChestWaves, WaveSizeByFloor) {
  const std::pair<uint32_t, size_t> cases[] = {{2, 4}, {4, 5}, {5, 5}, {6, 6}, {7, 6}, {29, 13}, {30, 14}, {400, 14}};
  for (const auto& [floor, size] : cases) {
    EXPECT_EQ(chest_wave_size(floor), size);
    World w = chest_world(floor, 0b1);
    chest_tick(w, 0b1);
    chest_tick(w);
    EXPECT_EQ(alive_rows(w).size(), size) << floor;
  }
}

TEST(ChestWaves, FreeRowsOnly) {
  // Rows waiting for a respawn are not free; a full table sends nothing and wakes nothing.
  World w = chest_world(2, 0b1);
  for (uint32_t r = 0; r < 3; ++r) w.mobs.respawn_tick[r] = 5000;
  w.mobs.alive[4] = 1;
  chest_tick(w, 0b1);
  chest_tick(w);
  EXPECT_EQ(alive_rows(w), (std::vector<uint32_t>{3, 4, 5, 6, 7}));

  World full = chest_world(2, 0b1);
  std::fill(full.mobs.alive.begin(), full.mobs.alive.end(), uint8_t{1});
  full.mobs.alive[63] = 0;  // room for one mob, not a whole wave
  chest_tick(full, 0b1);
  chest_tick(full);
  EXPECT_EQ(full.mobs.alive[63], 1);
  EXPECT_TRUE(events_of(full, FX_WAKE).empty());
  EXPECT_EQ(full.countdown.wave, 1);
}

TEST(ChestWaves, SpawnPointsInWallsAreSkippedAndTheirRowsReused) {
  // Solid rock with the chest buried in it and one open strip 8..10.5 tiles to its right: only mobs
  // sent along +x land; every other direction slides back to the buried centre and is skipped.
  auto buried = [](uint32_t floor) {
    World w = chest_world(floor, 0b1);
    w.grid = TileGrid::filled(40, 40, kTileWall);
    for (int32_t x = 28; x <= 31; ++x) w.grid.tiles[w.grid.index(x, 20)] = kTileFloor;
    w.flow = FlowField::make(w.grid);
    return w;
  };
  World w = buried(2);  // wave 0, four mobs: only the first goes along +x
  chest_tick(w, 0b1);
  chest_tick(w);
  EXPECT_EQ(alive_rows(w), (std::vector<uint32_t>{0}));
  EXPECT_EQ(events_of(w, FX_WAKE).size(), 1u);

  World v = buried(12);  // wave 1, eight mobs: only the eighth goes along +x, into the row the others left
  v.countdown = Countdown{v.tick + 1 + 540, 1, kCountdownCursed};
  chest_tick(v);
  EXPECT_EQ(alive_rows(v), (std::vector<uint32_t>{0}));
  EXPECT_EQ(v.mobs.y[0] / 4096, 20);
  EXPECT_GE(v.mobs.x[0] / 4096, 28);
  EXPECT_EQ(v.countdown.wave, 2);
}

TEST(ChestOpen, RewardsEveryoneStillInTheGame) {
  for (const uint8_t kind : {uint8_t{OBJ_CURSE}, uint8_t{OBJ_HORDE}}) {
    World w = chest_world(7, 0b111);
    w.floor_info.objective.kind = kind;
    w.players[1].downed = true;                          // down, still in
    w.players[2].downed = true, w.players[2].out = true;  // out
    std::array<uint32_t, 3> gold{};
    for (size_t p = 0; p < 3; ++p) gold[p] = w.players[p].gold;
    w.countdown = Countdown{w.tick + 1, 10, kCountdownCursed};
    chest_tick(w);
    EXPECT_EQ(w.countdown.phase, kCountdownSpent);
    const std::vector<GameEvent> e = events_of(w, FX_CHEST_OPEN);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0], (GameEvent{w.tick, kC.x, kC.y, 1, 0, kNoPlayer, 0, FX_CHEST_OPEN}));
    EXPECT_EQ(w.players[0].gold, gold[0] + 280);
    EXPECT_EQ(w.players[1].gold, gold[1] + 280);
    EXPECT_EQ(w.players[2].gold, gold[2]);
    EXPECT_EQ(drops_of(w, 0), 2u);
    EXPECT_EQ(drops_of(w, 1), 2u);
    EXPECT_EQ(drops_of(w, 2), 0u);
    std::vector<uint64_t> seeds;
    for (const GroundSlot& g : w.loot.ground.slots) {
      if (g.free()) continue;
      EXPECT_EQ(g.item.level, 9);
      EXPECT_GE(g.item.rarity, kRarityMagic);
      EXPECT_LE(g.item.rarity, kRarityRare);  // floors 5..9
      EXPECT_EQ(g.item.origin, kOriginDrop);
      EXPECT_LE(std::abs(g.x - kC.x), 16 * 256);
      EXPECT_LE(std::abs(g.y - kC.y), 16 * 256);
      EXPECT_EQ(g.x % 256, 0);
      seeds.push_back(g.item.seed);
    }
    ASSERT_EQ(seeds.size(), 4u);
    std::sort(seeds.begin(), seeds.end());
    EXPECT_EQ(std::adjacent_find(seeds.begin(), seeds.end()), seeds.end());
    EXPECT_EQ(w.objective_state.target_slain, kind == OBJ_CURSE);
  }
}

TEST(ChestOpen, APartyAllDownGetsNothing) {
  World w = chest_world(7, 0b11);
  w.floor_info.objective.kind = OBJ_CURSE;
  w.players[0].downed = w.players[1].downed = true;
  const uint32_t gold = w.players[0].gold;
  w.countdown = Countdown{w.tick + 1, 10, kCountdownCursed};
  chest_tick(w);
  EXPECT_EQ(w.countdown.phase, kCountdownSpent);
  ASSERT_EQ(events_of(w, FX_CHEST_OPEN).size(), 1u);
  EXPECT_EQ(events_of(w, FX_CHEST_OPEN)[0].a, 0);
  EXPECT_EQ(w.players[0].gold, gold);
  EXPECT_EQ(drops_of(w, 0) + drops_of(w, 1), 0u);
  EXPECT_FALSE(w.objective_state.target_slain);
}

TEST(ChestStep, AFloorWithoutAChestIsLeftAlone) {
  World w = chest_world(7, 0b1);
  w.floor_info.chest.reset();
  w.countdown = Countdown{w.tick + 1, 2, kCountdownCursed};
  const Countdown before = w.countdown;
  chest_tick(w, 0b1);
  EXPECT_EQ(w.countdown, before);
  EXPECT_TRUE(w.events.empty() || w.events.newest().tick < w.tick);
}

// On a generated floor with a chest: the curse runs its course among the floor's own walls.
TEST(ChestWaves, OnAGeneratedFloor) {
  for (uint64_t seed = 1; seed < 60; ++seed) {
    World w = create(config_of(seed, 7));
    if (!w.floor_info.chest) continue;
    TickInput in;
    in.presence = 1;
    step(w, in);
    std::fill(w.mobs.alive.begin(), w.mobs.alive.end(), uint8_t{0});
    const Vec2 t = *w.floor_info.chest;
    w.players[0].x = tile_centre(t.x), w.players[0].y = tile_centre(t.y);
    chest_tick(w, 0b1);
    for (int i = 0; i < 600; ++i) chest_tick(w);
    EXPECT_EQ(events_of(w, FX_WAKE).size(), 10u);
    EXPECT_EQ(w.countdown.phase, kCountdownSpent);
    const std::vector<uint32_t> rows = alive_rows(w);
    EXPECT_GT(rows.size(), 0u);
    EXPECT_LE(rows.size(), 60u);
    for (uint32_t r : rows) EXPECT_EQ(w.grid.tile_at(w.mobs.x[r], w.mobs.y[r]), kTileFloor);
    EXPECT_EQ(drops_of(w, 0), 2u);
    return;
  }
  ADD_FAILURE() << "no seed with a chest on floor 7";
}

// Waves and rewards on the golden floors, worked out separately from the rules (wave key, kind by the
// floor's weights, ring radius, slide from the centre, the two reward items' draws), not copied from this
// code. By hand for seed 2 floor 7, wave 0: mob 0 heads along +x into a wall and slides back to the chest
// centre (44 x 4096 + 2048, 38 x 4096 + 2048); mob 1 goes 159 px along +x+y, (181 x 40704) >> 8 = 28779
// units on each axis; a goblin veteran there has 30 x 550 / 100 = 165 points. On seed 11 floor 4 the
// chest stands in a room too small for the ring, so every spawn point slides back to the centre.
struct WaveMob {
  int32_t x, y;
  uint8_t kind;
  int32_t hp;
};

struct GoldenWave {
  uint64_t seed;
  uint32_t floor;
  uint16_t wave;
  std::vector<WaveMob> mobs;  // rows 0.. in order
};

// A world on a generated floor with player 0 (and 1 for `two`) joined and every floor mob gone.
World golden_floor_world(uint64_t seed, uint32_t floor, bool two = false) {
  World w = create(config_of(seed, floor));
  TickInput in;
  in.presence = two ? 0b11 : 0b1;
  step(w, in);
  std::fill(w.mobs.alive.begin(), w.mobs.alive.end(), uint8_t{0});
  return w;
}

TEST(ChestWaves, GoldenWavesOnGeneratedFloors) {
  const GoldenWave cases[] = {
      {11, 4, 0, {{43008, 116736, 7, 60}, {43008, 116736, 2, 24}, {43008, 116736, 2, 24},
                  {43008, 116736, 0, 30}, {43008, 116736, 0, 30}}},
      {11, 4, 9, {{43008, 116736, 0, 30}, {43008, 116736, 0, 30}, {43008, 116736, 1, 91},
                  {43008, 116736, 1, 91}, {43008, 89767, 7, 60}}},
      {2, 7, 0, {{182272, 157696, 1, 165}, {211051, 186475, 0, 55}, {182272, 195072, 7, 110},
                 {158742, 181226, 0, 55}, {182272, 157696, 7, 110}, {182272, 127650, 1, 165}}},
      {2, 7, 9, {{206345, 181769, 7, 110}, {182272, 196096, 0, 55}, {157113, 182855, 1, 165},
                 {182272, 157696, 1, 165}, {182272, 130546, 0, 55}, {182272, 120576, 0, 55}}},
      {1, 5, 0, {{88832, 141312, 1, 113}, {80998, 141312, 0, 37}, {55296, 175872, 2, 30},
                 {55296, 169186, 7, 75}, {55296, 141312, 0, 37}}},
      {1, 5, 9, {{80093, 141312, 2, 30}, {55296, 180480, 7, 75}, {55296, 165928, 0, 37},
                 {55296, 141312, 7, 75}, {55296, 116515, 0, 37}}},
  };
  for (const GoldenWave& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << " floor " << c.floor << " wave " << c.wave);
    World w = golden_floor_world(c.seed, c.floor);
    ASSERT_TRUE(w.floor_info.chest.has_value());
    w.countdown = Countdown{w.tick + 1 + kCurseTicks - 60u * c.wave, c.wave, kCountdownCursed};
    chest_tick(w);
    ASSERT_EQ(alive_rows(w).size(), c.mobs.size());
    for (uint32_t r = 0; r < c.mobs.size(); ++r) {
      EXPECT_EQ(w.mobs.x[r], c.mobs[r].x) << r;
      EXPECT_EQ(w.mobs.y[r], c.mobs[r].y) << r;
      EXPECT_EQ(w.mobs.kind[r], c.mobs[r].kind) << r;
      EXPECT_EQ(w.mobs.hp[r], c.mobs[r].hp) << r;
    }
    EXPECT_EQ(w.countdown.wave, c.wave + 1);
  }
}

// By hand for seed 1 floor 5, player 0's second item: its rarity draw is 974 of 0..999, inside the 30
// per mille of Rare (970..999) that floors 5..9 have.
TEST(ChestOpen, GoldenRewardsOnGeneratedFloors) {
  struct Drop {
    uint8_t owner;
    uint64_t seed;
    uint8_t rarity;
    int32_t x, y;
  };
  struct Case {
    uint64_t seed;
    uint32_t floor;
    std::vector<Drop> drops;  // ground slots 0..3
  };
  const Case cases[] = {
      {2, 7, {{0, 0xf731d6539dddc77dull, 1, 179456, 156160}, {0, 0x5ad7f8d64b7fed3bull, 1, 179712, 161792},
              {1, 0x41437e3a55fbd182ull, 1, 184064, 155392}, {1, 0x4552fecd80e9c9b9ull, 1, 179200, 154112}}},
      {1, 5, {{0, 0xc3b5f4460313fbffull, 1, 54784, 139008}, {0, 0x4180dc655761405bull, 2, 51200, 145408},
              {1, 0xf48c9b3234eae6e7ull, 1, 52480, 143872}, {1, 0x4150f326a0893f91ull, 1, 52992, 143872}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << " floor " << c.floor);
    World w = golden_floor_world(c.seed, c.floor, true);
    ASSERT_EQ(w.mapgen_count, 1u);  // one floor entered
    const uint32_t gold = w.players[0].gold;
    w.countdown = Countdown{w.tick + 1, 10, kCountdownCursed};
    chest_tick(w);
    EXPECT_EQ(w.players[0].gold, gold + 40 * c.floor);
    for (size_t i = 0; i < c.drops.size(); ++i) {
      const GroundSlot& g = w.loot.ground.slots[i];
      EXPECT_EQ(g.owner, c.drops[i].owner) << i;
      EXPECT_EQ(g.item.seed, c.drops[i].seed) << i;
      EXPECT_EQ(g.item.rarity, c.drops[i].rarity) << i;
      EXPECT_EQ(g.item.level, c.floor + 2) << i;
      EXPECT_EQ(g.x, c.drops[i].x) << i;
      EXPECT_EQ(g.y, c.drops[i].y) << i;
    }
    EXPECT_TRUE(w.loot.ground.slots[c.drops.size()].free());
  }
}

}  // namespace
}  // namespace zun
