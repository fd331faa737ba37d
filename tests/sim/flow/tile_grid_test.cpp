#include "sim/flow/tile_grid.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace zun {
namespace {

// '#' wall, anything else floor; rows top to bottom.
TileGrid grid_of(std::vector<std::string_view> rows) {
  TileGrid g = TileGrid::filled(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 0);
  for (int32_t y = 0; y < g.height; ++y)
    for (int32_t x = 0; x < g.width; ++x)
      g.tiles[g.index(x, y)] = rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' ? 1 : 0;
  return g;
}

constexpr int32_t T = 4096;

TEST(TileGrid, TileAtTruncatesTowardZero) {
  TileGrid g = grid_of({"..", ".#"});
  EXPECT_EQ(g.tile_at(-1, 0), 0);  // column 0, not outside
  EXPECT_EQ(g.tile_at(-4095, -4095), 0);
  EXPECT_EQ(g.tile_at(-4096, 0), 1);
  EXPECT_EQ(g.tile_at(0, -4096), 1);
  EXPECT_EQ(g.tile_at(T + 5, T + 5), 1);
  EXPECT_EQ(g.tile_at(T - 1, T + 5), 0);
  EXPECT_EQ(g.tile_at(2 * T, 0), 1);  // past the right edge
  EXPECT_EQ(g.tile_at(0, 2 * T), 1);
}

TEST(TileGrid, LineClearSamplesHalfTilesBetweenTheEnds) {
  TileGrid g = grid_of({
      ".....",
      "..#..",
      ".....",
  });
  struct Case {
    int32_t x0, y0, x1, y1;
    bool clear;
  };
  const Case cases[] = {
      // Under half a tile on both axes: no sample at all, even from inside the wall.
      {2 * T + 100, T + 100, 2 * T + 2000, T + 2000, true},
      // Straight through the wall's middle.
      {T / 2, T + T / 2, 4 * T + T / 2, T + T / 2, false},
      // The row above the wall is open.
      {T / 2, T / 2, 4 * T + T / 2, T / 2, true},
      // From a floor tile into the wall tile: the end point is never sampled and the three samples
      // (x = 3609, 5170, 6731) are floor.
      {T / 2, T + T / 2, 2 * T + 100, T + T / 2, true},
      // Deeper into the wall the last sample lands on it.
      {T / 2, T + T / 2, 2 * T + T / 2, T + T / 2, false},
      // A segment that leaves the grid is blocked.
      {T / 2, T / 2, T / 2, -3 * T, false},
      {4 * T, T / 2, 7 * T, T / 2, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(g.line_clear(c.x0, c.y0, c.x1, c.y1), c.clear) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
}

TEST(TileGrid, LineClearSampleCount) {
  // dx = 3 * 2048 gives n = 3 samples at dx * i / 4: x = 1536, 3072, 4608 (columns 0, 0, 1).
  TileGrid g = grid_of({"..#", "..."});
  EXPECT_TRUE(g.line_clear(0, 0, 3 * 2048, 0));
  // One more half tile: samples at 1638, 3276, 4915, 6553 -> the last one is in column 1, still clear.
  EXPECT_TRUE(g.line_clear(0, 0, 4 * 2048, 0));
  // Reaching column 2 with a sample: 5 * 2048 = 10240, samples up to 10240 * 5 / 6 = 8533 (column 2).
  EXPECT_FALSE(g.line_clear(0, 0, 5 * 2048, 0));
}

TEST(TileGrid, DistanceFieldFourNeighbours) {
  TileGrid g = grid_of({
      "...",
      ".#.",
      "...",
  });
  std::vector<int32_t> d = g.distance_field(0, 0);
  const std::vector<int32_t> want = {0, 1, 2, 1, -1, 3, 2, 3, 4};
  EXPECT_EQ(d, want);
  EXPECT_EQ(flow_distance_at(d, g, 2, 2), 4u);
  EXPECT_EQ(flow_distance_at(d, g, 1, 1), 0u);   // wall
  EXPECT_EQ(flow_distance_at(d, g, -1, 0), 0u);  // outside
  EXPECT_EQ(flow_distance_at(d, g, 3, 0), 0u);
}

TEST(TileGrid, DistanceFieldFromWallOrOutsideReachesNothing) {
  TileGrid g = grid_of({"..", ".#"});
  for (auto [tx, ty] : {std::pair{1, 1}, std::pair{-1, 0}, std::pair{2, 0}}) {
    std::vector<int32_t> d = g.distance_field(tx, ty);
    EXPECT_EQ(d, std::vector<int32_t>(4, -1));
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 2; ++x) EXPECT_EQ(flow_distance_at(d, g, x, y), 0u);
  }
}

TEST(TileGrid, DistanceFieldTakesTheDetourAroundADiagonalGap) {
  // The diagonal gap between the two walls is no path; the four-neighbour field goes around.
  TileGrid g = grid_of({
      "...",
      ".#.",
      "#..",
  });
  std::vector<int32_t> d = g.distance_field(0, 1);
  EXPECT_EQ(d[g.index(1, 2)], 6);  // (0,1) (0,0) (1,0) (2,0) (2,1) (2,2) (1,2)
  EXPECT_EQ(d[g.index(0, 2)], -1);
}

}  // namespace
}  // namespace zun
