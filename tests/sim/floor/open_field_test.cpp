#include "sim/floor/open_field.hpp"

#include <gtest/gtest.h>

namespace zun {
namespace {

size_t wall_count(const TileGrid& g) {
  size_t n = 0;
  for (uint8_t t : g.tiles) n += t;
  return n;
}

TEST(OpenField, SameSeedSameMapOtherSeedOtherMap) {
  Rng a{42}, b{42}, c{43};
  TileGrid ga = open_field_grid(128, 128, 40, a);
  TileGrid gb = open_field_grid(128, 128, 40, b);
  TileGrid gc = open_field_grid(128, 128, 40, c);
  EXPECT_EQ(ga.tiles, gb.tiles);
  EXPECT_EQ(a, b);
  EXPECT_NE(ga.tiles, gc.tiles);
  EXPECT_NE(a.state, 42u);  // the world's stream goes on after the map's draws
}

TEST(OpenField, FirstBlocksOfSeedOne) {
  // Worked through the draw order separately (a, b, c, d per try): seed 1 places (119,55) 3x4,
  // (108,64) 3x4, then one try is refused at the centre, then (54,22) 3x3: four tries.
  Rng r{1};
  TileGrid g = open_field_grid(128, 128, 3, r);
  EXPECT_EQ(r.state, 1 + 16 * kGamma);
  EXPECT_EQ(wall_count(g), 33u);  // 12 + 12 + 9, no overlap
  for (auto [x, y, w, h] : {std::array{119, 55, 3, 4}, std::array{108, 64, 3, 4}, std::array{54, 22, 3, 3}})
    for (int32_t yy = y; yy < y + h; ++yy)
      for (int32_t xx = x; xx < x + w; ++xx) EXPECT_EQ(g.tile(xx, yy), 1) << xx << "," << yy;
}

TEST(OpenField, NoObstaclesNoWalls) {
  Rng r{5};
  TileGrid g = open_field_grid(128, 128, 0, r);
  EXPECT_EQ(g.width, 128);
  EXPECT_EQ(g.height, 128);
  EXPECT_EQ(wall_count(g), 0u);
  EXPECT_EQ(r.state, 5u);
}

TEST(OpenField, CentreAndEdgesStayFree) {
  // A block starts more than 13 tiles off the centre on some axis and at most 3 tiles wide, so the
  // square 54..77 stays floor; blocks keep two tiles from the top-left edges and three from the others.
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    Rng r{seed};
    TileGrid g = open_field_grid(128, 128, 40, r);
    ASSERT_GT(wall_count(g), 0u);
    for (int32_t y = 0; y < 128; ++y)
      for (int32_t x = 0; x < 128; ++x) {
        if (g.tile(x, y) == 0) continue;
        EXPECT_FALSE(x >= 54 && x <= 77 && y >= 54 && y <= 77) << seed << ": " << x << "," << y;
        EXPECT_TRUE(x >= 2 && y >= 2 && x <= 124 && y <= 124) << seed << ": " << x << "," << y;
      }
  }
}

TEST(OpenField, MapTooSmallSpendsEveryTry) {
  for (int32_t side : {20, 8, 3}) {  // the centre rule refuses every spot; tiny sides must not break
    Rng r{9};
    TileGrid g = open_field_grid(side, side, 5, r);
    EXPECT_EQ(wall_count(g), 0u) << side;
    EXPECT_EQ(r.state, 9 + 5 * 20 * 4 * kGamma) << side;
  }
}

}  // namespace
}  // namespace zun
