#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "sim/core/tags.hpp"
#include "sim/floor/floor_gen.hpp"
#include "sim/floor/spawn_plan.hpp"
#include "spawn_checks.hpp"

namespace zun {
namespace {

// Golden floors: one of each kind the generator makes. Every value here was worked out separately, step
// by step from the generation rules (streams, room attempts, spanning tree and corridors, cave
// generations, spawn and exit, shrine, special rooms, chest, secrets, packs and elites), and matches this
// code; none was copied from its output. What each row shows, checked by hand:
// - halls (11, 4): side 1 of the first layout output puts the entrance at the largest centre x (room 5,
//   centre 71); the exit is the farthest centre (room 12, 95 steps); the fishing room is the nearest
//   plain room at 14 steps or more (room 15 at 17; room 16 at 13 is too close).
// - caves (9137, 3): all four generations stay under 28 % floor (1237, 1203, 1052 and 721 tiles of the
//   4480), so the fourth is kept however open; the shrine room lies exactly at the tolerance: the exit is
//   58 steps away, half 29, tolerance 29 / 3 = 9, room 4 at 38 steps misses by 9 and is taken.
// - arena (2, 7): the first room of an arena floor is 18 x 11 and, the largest, becomes the arena.
// - vault (1, 5): rooms 3..6 have one corridor each; room 5 (125 steps) is the farthest of them. Its guard
//   pack has min(5 / 4, 18) + 6 = 7 veterans, always elite (bits 1 | 4); the first has 30 x 378 / 100 =
//   113 points, x 250 / 100 = 282, and stands (5 + 1 - 2) px into its tile.
// - shrine fallback (7723, 3): half 47, tolerance 15; the nearest room (10, 31 steps) misses by 16, so the
//   shrine goes to the first open tile at 47 steps, (21, 18), and no room becomes a shrine room.
// - boss (1, 25): side 0 puts the entrance at the smallest centre x (room 16); the farthest room (7, 145
//   steps) is the boss room with a guard pack of 25 / 10 + 6 = 8; no chest, secrets or modifier.
struct GoldenFloor {
  uint64_t seed;
  uint32_t floor;
  FloorKind kind;
  uint8_t modifier;
  int32_t width, height;
  size_t floor_tiles;
  uint64_t tiles_hash;  // FNV-1a of the tile bytes in index order
  std::vector<Room> rooms;
  Vec2 spawn, exit;
  std::optional<Vec2> shrine, fishing_spot, chest;
  std::vector<SecretWall> secrets;
  std::vector<FloorPack> packs;
  std::vector<uint8_t> pack_elites;  // the bits the first records of each pack carry
  size_t spawn_count;
  MobSpawn first_spawn;
  uint64_t spawns_hash;  // testing::spawns_hash of the list
};

uint64_t tiles_hash(const TileGrid& g) {
  uint64_t h = kFnvOffset;
  for (uint8_t t : g.tiles) h = (h ^ t) * kFnvPrime;
  return h;
}

const std::vector<GoldenFloor>& golden_floors() {
  static const std::vector<GoldenFloor> floors = {
    // halls: seed 11 floor 4
    {11, 4, {0, 1, 0, 0, 0, 1, 0}, 255, 82, 56, 1235, 0xb196304d88959f5aull,
      {{41, 45, 11, 6, 0}, {51, 9, 10, 7, 0}, {58, 44, 6, 5, 0}, {6, 26, 8, 5, 0}, {29, 43, 7, 8, 0},
       {68, 26, 6, 9, 1}, {34, 32, 9, 8, 0}, {24, 18, 10, 7, 0}, {38, 16, 11, 6, 0}, {11, 41, 10, 5, 0},
       {8, 18, 13, 5, 0}, {28, 5, 9, 8, 0}, {4, 8, 13, 5, 2}, {46, 36, 8, 6, 0}, {67, 42, 6, 9, 0},
       {54, 22, 12, 5, 6}, {59, 30, 7, 9, 0}},
      Vec2{71, 30}, Vec2{10, 10}, std::nullopt, Vec2{60, 24}, Vec2{10, 28},
      {{58, 50, 3, 3, 59, 49, 0, 1}, {50, 23, 3, 3, 53, 24, -1, 0}},
      {{14, 22, 10, 20, 1}, {41, 20, 8, 21, 3}, {36, 36, 6, 19, 0}, {35, 49, 4, 30, 0}, {12, 10, 12, 31, 0},
       {8, 21, 10, 19, 1}, {18, 43, 9, 17, 0}, {52, 40, 13, 28, 0}, {35, 11, 11, 20, 0}, {12, 20, 10, 22, 0},
       {28, 19, 7, 24, 0}, {49, 40, 13, 31, 0}, {16, 20, 10, 10, 1}},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      292, {59136, 91392, 24, 0, 2, 1, 0}, 0x0b45fc46aa518b34ull},
    // caves: seed 9137 floor 3
    {9137, 3, {1, 1, 0, 0, 0, 2, 0}, 255, 80, 56, 721, 0x3ccba7616959c3f6ull,
      {{13, 6, 9, 9, 2}, {22, 21, 9, 9, 6}, {4, 33, 9, 9, 0}, {22, 5, 7, 7, 0}, {27, 30, 7, 7, 5},
       {3, 42, 7, 7, 1}},
      Vec2{6, 45}, Vec2{17, 10}, Vec2{30, 33}, Vec2{26, 25}, std::nullopt,
      {},
      {{30, 32, 4, 19, 1}, {25, 7, 3, 28, 0}, {14, 9, 0, 27, 0}, {31, 30, 4, 25, 0}, {20, 11, 0, 14, 1},
       {26, 11, 3, 16, 0}, {33, 34, 4, 17, 0}, {11, 36, 2, 14, 0}, {9, 33, 2, 26, 0}, {29, 36, 4, 29, 0},
       {19, 14, 0, 17, 0}, {27, 9, 3, 21, 0}, {16, 6, 0, 14, 1}, {14, 6, 0, 6, 0}},
      {0, 0, 0, 0, 0, 3, 0, 0, 9, 13, 0, 0, 0, 0},
      273, {124672, 132864, 19, 0, 2, 1, 0}, 0x7c347c5609924c70ull},
    // arena: seed 2 floor 7
    {2, 7, {0, 0, 0, 1, 0, 1, 0}, 255, 84, 58, 1506, 0xac99d568d461e4d3ull,
      {{8, 32, 18, 11, 3}, {72, 47, 8, 7, 1}, {40, 18, 9, 9, 0}, {61, 36, 9, 9, 0}, {27, 3, 9, 8, 0},
       {24, 16, 9, 5, 0}, {39, 34, 11, 8, 0}, {59, 20, 12, 9, 0}, {33, 44, 6, 7, 0}, {31, 24, 6, 8, 0},
       {72, 10, 8, 7, 0}, {49, 44, 8, 8, 0}, {52, 6, 13, 8, 0}, {3, 16, 7, 5, 2}, {13, 46, 10, 5, 0}},
      Vec2{76, 50}, Vec2{6, 18}, std::nullopt, std::nullopt, Vec2{44, 38},
      {{8, 44, 3, 3, 9, 43, 0, 1}, {45, 50, 3, 3, 48, 51, -1, 0}},
      {{23, 42, 0, 22, 0}, {62, 28, 7, 27, 0}, {50, 46, 11, 18, 0}, {54, 11, 12, 28, 3}, {43, 26, 2, 20, 1},
       {63, 9, 12, 36, 0}, {35, 6, 4, 34, 3}, {70, 20, 7, 49, 3}, {63, 41, 3, 25, 1}, {9, 16, 13, 18, 0},
       {23, 34, 0, 36, 0}, {14, 46, 14, 37, 0}, {13, 49, 14, 6, 0}},
      {0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      356, {95744, 173312, 110, 0, 5, 0, 0}, 0x2f9d802d03daf452ull},
    // vault: seed 1 floor 5
    {1, 5, {0, 0, 1, 0, 0, 1, 0}, 255, 82, 58, 1247, 0x81a7fb2f8d6a7bc6ull,
      {{45, 34, 6, 9, 0}, {8, 32, 10, 5, 0}, {69, 37, 9, 7, 0}, {49, 15, 11, 7, 0}, {32, 17, 11, 5, 0},
       {6, 48, 12, 5, 4}, {31, 41, 12, 5, 0}, {8, 12, 11, 8, 0}, {62, 13, 10, 9, 0}, {22, 5, 6, 8, 2},
       {63, 26, 11, 5, 0}, {34, 32, 9, 5, 0}, {64, 4, 13, 7, 1}, {55, 38, 9, 8, 0}, {23, 26, 7, 7, 0},
       {47, 48, 7, 5, 0}},
      Vec2{70, 7}, Vec2{25, 9}, std::nullopt, std::nullopt, Vec2{13, 34},
      {{19, 50, 3, 3, 18, 51, 1, 0}},
      {{13, 51, 5, 7, 2}, {64, 20, 8, 20, 0}, {53, 51, 15, 24, 0}, {27, 29, 14, 22, 0}, {27, 6, 9, 33, 0},
       {8, 19, 7, 31, 1}, {12, 15, 7, 28, 0}, {14, 13, 7, 16, 0}, {14, 19, 7, 15, 1}, {62, 39, 13, 29, 0},
       {12, 33, 1, 18, 0}, {18, 16, 7, 18, 0}, {48, 52, 15, 16, 0}, {47, 35, 0, 30, 0}, {37, 44, 6, 5, 3}},
      {5, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0},
      312, {54272, 210688, 282, 0, 1, 0, 5}, 0xdd7a5d64941ed5feull},
    // shrine fallback: seed 7723 floor 3
    {7723, 3, {1, 1, 0, 1, 0, 2, 0}, 255, 80, 56, 1406, 0xa40335ac67905f45ull,
      {{4, 29, 11, 11, 3}, {52, 8, 9, 9, 0}, {56, 16, 9, 9, 0}, {12, 4, 7, 7, 0}, {4, 7, 7, 7, 0},
       {24, 9, 7, 7, 0}, {36, 11, 7, 7, 0}, {68, 16, 7, 7, 2}, {44, 19, 7, 7, 0}, {14, 35, 7, 7, 0},
       {25, 36, 7, 7, 0}, {16, 43, 7, 7, 6}, {3, 45, 7, 7, 1}},
      Vec2{6, 48}, Vec2{71, 19}, Vec2{21, 18}, Vec2{19, 46}, std::nullopt,
      {},
      {{47, 19, 8, 15, 0}, {10, 31, 0, 23, 0}, {5, 31, 0, 42, 3}, {17, 8, 3, 20, 0}, {5, 38, 0, 23, 0},
       {29, 12, 5, 20, 0}, {7, 35, 0, 20, 0}, {13, 33, 0, 43, 3}, {71, 19, 7, 15, 0}, {30, 42, 10, 26, 0},
       {13, 29, 0, 18, 0}, {74, 19, 7, 8, 0}},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      273, {193792, 78592, 23, 0, 0, 0, 0}, 0xeb9a0b51e049c921ull},
    // boss: seed 1 floor 25
    {1, 25, {0, 0, 0, 0, 1, 1, 2}, 255, 98, 68, 1677, 0x922f33282ebcccd6ull,
      {{69, 40, 9, 9, 0}, {77, 20, 11, 5, 0}, {3, 28, 13, 5, 0}, {24, 4, 13, 5, 0}, {56, 8, 11, 5, 0},
       {31, 19, 8, 9, 0}, {41, 38, 10, 6, 0}, {71, 54, 9, 6, 7}, {59, 18, 10, 5, 0}, {75, 9, 11, 8, 0},
       {87, 41, 7, 5, 0}, {46, 54, 9, 5, 0}, {23, 39, 10, 5, 0}, {47, 21, 9, 7, 0}, {37, 11, 7, 5, 0},
       {24, 52, 6, 5, 0}, {3, 53, 7, 5, 1}, {17, 11, 8, 7, 0}, {75, 33, 11, 5, 0}, {3, 3, 13, 5, 0},
       {32, 55, 10, 7, 0}},
      Vec2{6, 55}, Vec2{75, 57}, std::nullopt, std::nullopt, std::nullopt,
      {},
      {{73, 59, 7, 8, 2}, {65, 22, 8, 56, 0}, {26, 7, 3, 41, 0}, {59, 11, 4, 46, 0}, {29, 54, 15, 48, 3},
       {59, 18, 8, 30, 1}, {76, 36, 18, 44, 0}, {37, 59, 20, 36, 1}, {8, 6, 19, 39, 1}, {67, 19, 8, 39, 0},
       {51, 54, 11, 34, 0}, {3, 4, 19, 51, 0}, {3, 30, 2, 52, 3}, {69, 41, 0, 38, 0}, {48, 57, 11, 45, 3},
       {82, 9, 9, 41, 0}, {9, 28, 2, 69, 3}, {63, 10, 4, 56, 1}, {13, 3, 19, 40, 1}, {15, 7, 19, 36, 0},
       {14, 31, 2, 32, 0}, {61, 21, 8, 56, 0}, {54, 57, 11, 11, 1}, {31, 42, 12, 52, 0}, {82, 36, 18, 38, 0},
       {84, 22, 1, 78, 3}, {35, 8, 3, 59, 0}, {49, 25, 13, 10, 0}},
      {11, 9, 9, 0, 7, 0, 11, 0, 0, 0, 9, 0, 13, 9, 0, 0, 7, 3, 0, 0, 0, 0, 0, 11, 5, 0, 0, 7},
      1185, {300288, 242944, 2652, 0, 1, 1, 11}, 0x3355b6a36efc1b54ull},
  };
  return floors;
}

TEST(GoldenFloors, LayoutAsWorkedOut) {
  for (const GoldenFloor& g : golden_floors()) {
    SCOPED_TRACE(::testing::Message() << "seed " << g.seed << " floor " << g.floor);
    const FloorPlan p = generate_floor(g.seed, g.floor);
    EXPECT_EQ(p.kind, g.kind);
    EXPECT_EQ(p.style, g.kind.style);
    EXPECT_EQ(p.modifier, g.modifier);
    ASSERT_EQ(p.grid.width, g.width);
    ASSERT_EQ(p.grid.height, g.height);
    size_t floor_tiles = 0;
    for (uint8_t t : p.grid.tiles) floor_tiles += t == kTileFloor;
    EXPECT_EQ(floor_tiles, g.floor_tiles);
    EXPECT_EQ(tiles_hash(p.grid), g.tiles_hash);
    EXPECT_EQ(p.rooms, g.rooms);
    EXPECT_EQ(p.spawn, g.spawn);
    EXPECT_EQ(p.exit, g.exit);
    EXPECT_EQ(p.shrine, g.shrine);
    EXPECT_EQ(portal_tile_of(p), g.shrine.value_or(Vec2{-1, -1}));
    EXPECT_EQ(p.fishing_spot, g.fishing_spot);
    EXPECT_EQ(p.chest, g.chest);
    EXPECT_EQ(p.secrets, g.secrets);
  }
}

TEST(GoldenFloors, SpawnPlanAsWorkedOut) {
  for (const GoldenFloor& g : golden_floors()) {
    SCOPED_TRACE(::testing::Message() << "seed " << g.seed << " floor " << g.floor);
    const FloorSpawns s = plan_floor_spawns(generate_floor(g.seed, g.floor), 3000);
    EXPECT_EQ(s.packs, g.packs);
    ASSERT_EQ(s.spawns.size(), g.spawn_count);
    EXPECT_EQ(s.spawns.front(), g.first_spawn);
    EXPECT_EQ(testing::spawns_hash(s.spawns), g.spawns_hash);
    // Elite bits: on the first three records of an elite pack, on no other record.
    std::vector<uint8_t> elites(s.packs.size(), 0);
    std::vector<int> marked(s.packs.size(), 0);
    for (const MobSpawn& m : s.spawns) {
      const size_t j = static_cast<size_t>(m.pack);
      ASSERT_LT(j, s.packs.size());
      if (m.elite == 0) continue;
      elites[j] = m.elite;
      ++marked[j];
    }
    EXPECT_EQ(elites, g.pack_elites);
    for (size_t j = 0; j < s.packs.size(); ++j)
      EXPECT_EQ(marked[j], g.pack_elites[j] == 0 ? 0 : std::min<int>(3, s.packs[j].size)) << "pack " << j;
  }
}

}  // namespace
}  // namespace zun
