#include "sim/floor/spawn_plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>

#include "sim/floor/floor_gen.hpp"
#include "sim/stats/balance.hpp"
#include "spawn_checks.hpp"

namespace zun {
namespace {

using testing::kRows;

TEST(SpawnPlan, SamePlanForTheSameFloor) {
  // Counts and list hashes worked out apart from this code from the floor and spawn rules.
  struct Case {
    uint32_t floor;
    size_t packs, spawns;
    uint64_t hash;
  };
  for (const Case& c : {Case{1, 14, 240, 0x1a622757fc808a44ull}, Case{3, 12, 273, 0xd70011645ca208cbull},
                        Case{7, 13, 356, 0xf8e66777426b8559ull}, Case{25, 25, 1185, 0x2cfd95076277880cull},
                        Case{40, 31, 1442, 0x07034a457b1b97b9ull}}) {
    const FloorPlan p = generate_floor(11, c.floor);
    const FloorSpawns s = plan_floor_spawns(p, kRows);
    EXPECT_EQ(s.packs.size(), c.packs) << c.floor;
    EXPECT_EQ(s.spawns.size(), c.spawns) << c.floor;
    EXPECT_EQ(testing::spawns_hash(s.spawns), c.hash) << c.floor;
    EXPECT_EQ(s, plan_floor_spawns(generate_floor(11, c.floor), kRows));
  }
}

TEST(SpawnPlan, TownHasNoMonsters) {
  const FloorSpawns s = plan_floor_spawns(generate_floor(5, 0), kRows);
  EXPECT_TRUE(s.packs.empty());
  EXPECT_TRUE(s.spawns.empty());
}

// An open floor: interior floor tiles, the entrance far left, the given rooms elsewhere.
FloorPlan open_plan(uint32_t floor, std::vector<Room> rooms, uint8_t modifier = kNoModifier) {
  FloorPlan p;
  p.floor = floor;
  p.floor_key = 0xC0FFEE + floor;
  p.modifier = modifier;
  p.grid = TileGrid::filled(80, 56, kTileWall);
  for (int32_t y = 2; y < 54; ++y)
    for (int32_t x = 2; x < 78; ++x) p.grid.tiles[p.grid.index(x, y)] = kTileFloor;
  rooms.insert(rooms.begin(), Room{3, 25, 5, 5, ROOM_ENTRANCE});
  p.rooms = std::move(rooms);
  p.spawn = p.rooms[0].centre();
  return p;
}

TEST(SpawnPlan, GuardPackSizesFollowTheFloor) {
  struct Case {
    uint32_t floor;
    uint8_t role;
    uint16_t size;
  };
  const Case cases[] = {{4, ROOM_VAULT, 7}, {40, ROOM_VAULT, 16}, {72, ROOM_VAULT, 24}, {99, ROOM_VAULT, 24},
                        {25, ROOM_BOSS, 8}, {50, ROOM_BOSS, 11}};
  for (const Case& c : cases) {
    // The vault and boss rooms weigh nothing, so the guard is the only pack.
    const FloorPlan p = open_plan(c.floor, {Room{60, 20, 9, 9, c.role}});
    const FloorSpawns s = plan_floor_spawns(p, kRows);
    ASSERT_EQ(s.packs.size(), 1u) << c.floor;
    EXPECT_EQ(s.packs[0].kind, PACK_GUARD);
    EXPECT_EQ(s.packs[0].room, 1);
    EXPECT_EQ(s.packs[0].size, c.size) << c.floor;
    ASSERT_EQ(s.spawns.size(), c.size);
    const FloorScaling sc = floor_scaling(c.floor);
    for (size_t i = 0; i < s.spawns.size(); ++i) {
      EXPECT_EQ(s.spawns[i].kind, (i % 4 == 3 && sc.kind_weights[3] != 0) ? 3 : 1) << c.floor;
      EXPECT_EQ(s.spawns[i].elite != 0, i < 3);
    }
  }
}

TEST(SpawnPlan, NoElitesBelowFloorThree) {
  for (uint32_t f : {1u, 2u}) {
    const FloorPlan p = open_plan(f, {Room{60, 20, 9, 9, ROOM_VAULT}, Room{40, 5, 12, 9, ROOM_PLAIN}});
    const FloorSpawns s = plan_floor_spawns(p, kRows);
    ASSERT_FALSE(s.spawns.empty());
    for (const MobSpawn& m : s.spawns) EXPECT_EQ(m.elite, 0);
  }
}

TEST(SpawnPlan, RoomsNearTheSpawnNeverGetPacks) {
  // The only room that takes packs lies within 13 steps of the spawn tile.
  const FloorPlan p = open_plan(5, {Room{9, 25, 4, 4, ROOM_PLAIN}});
  const FloorSpawns s = plan_floor_spawns(p, kRows);
  EXPECT_TRUE(s.packs.empty());
  EXPECT_TRUE(s.spawns.empty());
}

TEST(SpawnPlan, BudgetCappedByModifierAndRows) {
  const FloorPlan plain = open_plan(1, {Room{40, 5, 12, 9, ROOM_PLAIN}});
  // 76 x 52 floor tiles at 48 % is 1897, capped at 240 on floor 1.
  EXPECT_EQ(floor_spawn_budget(plain, kRows), 240u);
  const FloorPlan swarming = open_plan(1, {Room{40, 5, 12, 9, ROOM_PLAIN}}, MOD_SWARMING);
  EXPECT_EQ(floor_spawn_budget(swarming, kRows), 360u);
  EXPECT_EQ(floor_spawn_budget(swarming, 300), 300u);
  EXPECT_EQ(floor_spawn_budget(plain, 17), 17u);
  const FloorSpawns s = plan_floor_spawns(swarming, 50);
  EXPECT_EQ(s.spawns.size(), 50u);
}

TEST(PlacePack, FillsBreadthFirstTwoToATile) {
  FloorPlan p = open_plan(1, {});
  const FloorScaling sc = floor_scaling(1);
  const std::vector<int32_t> D = p.grid.distance_field(p.spawn.x, p.spawn.y);
  std::vector<uint8_t> occ(p.grid.tiles.size(), 0);
  FloorSpawns out;
  Rng stream{7};
  const Vec2 c{40, 20};
  EXPECT_EQ(place_pack(out, occ, stream, sc, p.grid, D, 0, c, 0, PACK_RUNNERS), 0u);
  EXPECT_TRUE(out.packs.empty());
  EXPECT_EQ(stream, Rng{7});

  ASSERT_EQ(place_pack(out, occ, stream, sc, p.grid, D, 3, c, 5, PACK_RUNNERS), 5u);
  ASSERT_EQ(out.packs.size(), 1u);
  EXPECT_EQ(out.packs[0], (FloorPack{40, 20, 3, 5, PACK_RUNNERS}));
  // Centre twice, then (x + 1, y) twice, then (x, y + 1).
  const Vec2 want[] = {{40, 20}, {40, 20}, {41, 20}, {41, 20}, {40, 21}};
  for (size_t i = 0; i < 5; ++i) {
    const MobSpawn& m = out.spawns[i];
    EXPECT_EQ((Vec2{m.x / kUnitsPerTile, m.y / kUnitsPerTile}), want[i]) << i;
    const int32_t px = (m.x % kUnitsPerTile) / kUnitsPerPixel;
    EXPECT_TRUE(i % 2 == 0 || i == 4 ? (px >= 3 && px <= 7) : (px >= 9 && px <= 13)) << i;
    EXPECT_EQ(m.kind, 2);
    EXPECT_EQ(m.hp, 8);
    EXPECT_EQ(m.pack, 0);
  }
  // A second pack on the same spot starts at the first free tile and takes the next pack index.
  ASSERT_EQ(place_pack(out, occ, stream, sc, p.grid, D, 3, c, 1, PACK_SWARM), 1u);
  EXPECT_EQ(out.spawns.back().pack, 1);
  EXPECT_EQ(out.spawns.back().kind, 4);
  EXPECT_EQ((Vec2{out.spawns.back().x / kUnitsPerTile, out.spawns.back().y / kUnitsPerTile}), (Vec2{40, 21}));
}

TEST(PlacePack, NothingWithinThirteenStepsOfTheSpawn) {
  FloorPlan p = open_plan(1, {});
  const std::vector<int32_t> D = p.grid.distance_field(p.spawn.x, p.spawn.y);
  std::vector<uint8_t> occ(p.grid.tiles.size(), 0);
  FloorSpawns out;
  Rng stream{1};
  // The spawn is (5, 27); a pack centred on it reaches out 8 steps only.
  EXPECT_EQ(place_pack(out, occ, stream, floor_scaling(1), p.grid, D, 0, p.spawn, 10, PACK_MIXED), 0u);
  EXPECT_TRUE(out.packs.empty());
  EXPECT_TRUE(out.spawns.empty());
}

TEST(EliteBits, CombinedWithOrInsideTheFourBits) {
  // range(3) of a draw is its high half times 3, high half kept: 0 for 0, 2 for all ones.
  constexpr uint64_t kPick0 = 0, kPick1 = 0x6000000000000000ull, kPick2 = ~0ull;
  constexpr uint64_t kTopSet = 1ull << 63, kTopClear = 0;
  struct Case {
    uint64_t a, b, c;
    uint8_t bits;
  };
  const Case cases[] = {
      {kPick0, kTopSet, kPick2, 1 | ELITE_FAST},
      {kPick1, kTopSet, kPick0, 1 | ELITE_SHIELDED},
      {kPick2, kTopSet, kPick0, 1 | ELITE_ENRAGED},
      {kPick0, kTopClear, kPick2, 1 | ELITE_FAST | ELITE_ENRAGED},
      {kPick1, kTopClear, kPick0, 1 | ELITE_SHIELDED | ELITE_FAST},
      // The same pick twice stays one flag; a sum would give 17 for two ENRAGED picks.
      {kPick2, kTopClear, kPick2, 1 | ELITE_ENRAGED},
      {kPick0, kTopClear, kPick0, 1 | ELITE_FAST},
  };
  for (const Case& c : cases) EXPECT_EQ(elite_bits_from_draws(c.a, c.b, c.c), c.bits);
}

TEST(PackNames, AsTheLayoutViewReports) {
  EXPECT_EQ(pack_kind_name(PACK_MIXED), "mixed");
  EXPECT_EQ(pack_kind_name(PACK_RUNNERS), "runners");
  EXPECT_EQ(pack_kind_name(PACK_GUARD), "guard");
  EXPECT_EQ(pack_kind_name(PACK_SWARM), "swarm");
  EXPECT_EQ(pack_kind_name(4), "");
}

}  // namespace
}  // namespace zun
