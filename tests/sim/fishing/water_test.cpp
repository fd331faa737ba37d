#include <gtest/gtest.h>

#include "sim/fishing/fishing.hpp"
#include "sim/floor/town.hpp"

namespace zun {
namespace {

TEST(TownWater, StraightAheadAtReachThree) {
  // On the planks (11..19, 22..23) water lies north (row 21) and south (row 24).
  EXPECT_EQ(town_water_ahead(15, 22, 0, -127), (WaterTile{15, 19}));  // three up: row 19 col 15 is '~'
  EXPECT_EQ(town_water_ahead(15, 23, 0, 127), (WaterTile{15, 26}));
}

TEST(TownWater, EveryAnswerIsWaterWithinReach) {
  for (uint32_t y = 0; y < kTownHeight; ++y)
    for (uint32_t x = 0; x < kTownWidth; ++x)
      for (int fx : {-127, 0, 127})
        for (int fy : {-127, 0, 127}) {
          const auto t = town_water_ahead(x, y, static_cast<int8_t>(fx), static_cast<int8_t>(fy));
          if (!t) continue;
          EXPECT_EQ(TOWN_MAP[t->y][t->x], '~');
          EXPECT_LE(std::abs(t->x - static_cast<int32_t>(x)), 3);
          EXPECT_LE(std::abs(t->y - static_cast<int32_t>(y)), 3);
        }
}

TEST(TownWater, NoWaterFarFromTheLake) {
  EXPECT_FALSE(town_water_ahead(32, 40, 0, -127).has_value());  // the spawn tile
  EXPECT_FALSE(town_water_ahead(200, 200, 1, 0).has_value());   // off the map
}

TEST(TownWater, FacingPicksTheOctantThenTurnsOutward) {
  // Tile (21, 22) on the east shore: west at reach 3 is (18, 22), a plank; then north-west (18, 19)
  // is open ground; then south-west (18, 25) is water.
  EXPECT_EQ(TOWN_MAP[22][18], '=');
  EXPECT_EQ(TOWN_MAP[19][18], '.');
  EXPECT_EQ(town_water_ahead(21, 22, -127, 0), (WaterTile{18, 25}));
  // Facing (-100, 100): south-west scores 200 * 1000 / 1414 = 141 against 100 for west or south.
  // From (11, 24) reach 3 south-west is (8, 27), water.
  EXPECT_EQ(TOWN_MAP[27][8], '~');
  EXPECT_EQ(town_water_ahead(11, 24, -100, 100), (WaterTile{8, 27}));
  // Facing (-100, 41): west scores 100, south-west 141 * 1000 / 1414 = 99: west, (8, 24).
  EXPECT_EQ(town_water_ahead(11, 24, -100, 41), (WaterTile{8, 24}));
}

TEST(TownWater, EqualFacingScoresGoToTheLowerDirection) {
  // Facing (100, 42): east scores 100, south-east 142 x 1000 / 1414 = 100 as well; east (0) wins.
  EXPECT_EQ(town_water_ahead(3, 20, 100, 42), (WaterTile{6, 20}));
  EXPECT_EQ(town_water_ahead(3, 20, 100, 43), (WaterTile{6, 23}));  // 101: south-east
  // Facing (-100, 42): west and south-west both score 100; south-west (3) comes before west (4).
  EXPECT_EQ(town_water_ahead(11, 24, -100, 42), (WaterTile{8, 27}));
  EXPECT_EQ(town_water_ahead(11, 24, -100, 41), (WaterTile{8, 24}));
}

}  // namespace
}  // namespace zun
