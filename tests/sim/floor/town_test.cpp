/*
 * Pins the fixed town map from two sides: the characters of TOWN_MAP and the 0/1 wall grid that
 * town_grid() yields. Size, border and wall total are checked first, then the legend, then single
 * tiles by coordinate. The last test compares that same grid with the one held by new worlds and
 * by generated floor 0.
 */
#include "sim/floor/town.hpp"

#include <gtest/gtest.h>

#include <map>

#include "sim/floor/floor_gen.hpp"
#include "sim/world/world.hpp"

namespace zun {
namespace {

TEST(Town, MapShapeAndBorder) {
  // The later loops index rows up to column 63, so a row of another length ends this test at once.
  for (std::string_view row : TOWN_MAP) ASSERT_EQ(row.size(), 64u);
  TileGrid g = town_grid();
  ASSERT_EQ(g.width, 64);
  ASSERT_EQ(g.height, 44);
  ASSERT_EQ(g.tiles.size(), 64u * 44u);
  for (int32_t x = 0; x < 64; ++x) {
    EXPECT_EQ(g.tile(x, 0), 1);
    EXPECT_EQ(g.tile(x, 43), 1);
  }
  for (int32_t y = 0; y < 44; ++y) {
    EXPECT_EQ(g.tile(0, y), 1);
    EXPECT_EQ(g.tile(63, y), 1);
  }
  size_t walls = 0;
  for (uint8_t t : g.tiles) {
    // With tiles held to 0 or 1, the plain sum is the wall count.
    ASSERT_LE(t, 1);
    walls += t;
  }
  EXPECT_EQ(walls, 1392u);
  EXPECT_EQ(g.tiles.size() - walls, 1424u);
}

// Counts tie the legend to the map, and the blocking flags tie it to town_tile_blocks; the
// non-blocking rows add up to the 1424 open tiles of the shape test.
TEST(Town, CharacterCountsAndClasses) {
  struct Row {
    char c;
    size_t count;
    bool blocks;
  };
  const Row legend[] = {
      {'#', 1043, true}, {'.', 1006, false}, {',', 313, false}, {'~', 97, true}, {'=', 18, false},
      {'f', 19, false},  {'T', 11, true},    {'A', 25, true},   {'g', 62, false}, {'D', 1, false},
      {'E', 1, false},   {'V', 54, true},    {'K', 1, true},    {'C', 40, true},  {'F', 4, true},
      {'G', 15, true},   {'Q', 6, true},     {'L', 6, true},    {'H', 60, true},  {'1', 1, false},
      {'2', 1, false},   {'3', 1, false},    {'w', 3, true},    {'S', 1, false},  {'o', 4, true},
      {'l', 9, true},    {'x', 4, true},     {'b', 3, true},    {'h', 2, true},   {'n', 2, true},
      {'v', 1, true},    {'e', 1, true},     {'r', 1, true},
  };
  std::map<char, size_t> seen;
  for (std::string_view row : TOWN_MAP)
    for (char c : row) ++seen[c];
  size_t total = 0;
  for (const Row& r : legend) {
    EXPECT_EQ(seen[r.c], r.count) << r.c;
    EXPECT_EQ(town_tile_blocks(r.c), r.blocks) << r.c;
    total += r.count;
  }
  EXPECT_EQ(total, 64u * 44u);  // no character outside the legend
  size_t blocking = 0;
  // The legend marks 22 characters as blocking, so an unlisted one that blocked would raise this
  // count.
  for (char c = 1; c < 127; ++c) blocking += town_tile_blocks(c);
  EXPECT_EQ(blocking, 22u);
}

TEST(Town, FixedTiles) {
  TileGrid g = town_grid();
  EXPECT_EQ(TOWN_MAP[kTownSpawnY][kTownSpawnX], 'E');
  EXPECT_EQ(TOWN_MAP[kTownExitY][kTownExitX], 'D');
  EXPECT_EQ(g.tile(kTownSpawnX, kTownSpawnY), 0);
  EXPECT_EQ(g.tile(kTownExitX, kTownExitY), 0);
  EXPECT_EQ(TOWN_MAP[12][19], 'K');
  EXPECT_EQ(g.tile(19, 12), 1);  // the chest
  EXPECT_EQ(TOWN_MAP[8][22], 'S');
  for (auto [x, c] : {std::pair{41, '1'}, std::pair{45, '2'}, std::pair{49, '3'}}) {
    EXPECT_EQ(TOWN_MAP[7][static_cast<size_t>(x)], c);
    EXPECT_EQ(g.tile(x, 7), 0);
    EXPECT_EQ(g.tile(x, 6), 1);  // the marker above each pad
  }
  for (int32_t y = 0; y < 44; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const char c = TOWN_MAP[static_cast<size_t>(y)][static_cast<size_t>(x)];
      if (c == '~') {
        EXPECT_EQ(g.tile(x, y), 1) << x << "," << y;
      }
      if (c == '=') {
        EXPECT_EQ(g.tile(x, y), 0);
        // The box is 9 by 2 tiles, exactly the 18 '=' in the legend, so the crossing fills it
        // without gaps.
        EXPECT_TRUE(x >= 11 && x <= 19 && y >= 22 && y <= 23) << x << "," << y;
      }
    }
  // The way from the spawn to the exit is open.
  std::vector<int32_t> d = g.distance_field(kTownSpawnX, kTownSpawnY);
  // Zero also stands for walls and unreached tiles, so only a positive distance proves a path.
  EXPECT_GT(flow_distance_at(d, g, kTownExitX, kTownExitY), 0u);
}

TEST(Town, SameForEveryWorld) {
  // Worlds of different seeds start in the same town, and it is the generator's floor 0.
  SimConfig a, b;
  a.seed = 1;
  b.seed = 0xFEEDFACEull;
  EXPECT_EQ(create(a).grid.tiles, town_grid().tiles);
  EXPECT_EQ(create(b).grid.tiles, town_grid().tiles);
  EXPECT_EQ(generate_floor(a.seed, 0).grid.tiles, town_grid().tiles);
  EXPECT_EQ(generate_floor(b.seed, 0).grid.tiles, town_grid().tiles);
}

}  // namespace
}  // namespace zun
