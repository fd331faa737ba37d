/*
 * Checks the helpers that pick rooms and tiles by index, plus the one that turns cave picks into
 * rooms. The pickers return positions in the whole list, in rising order, even when only part is
 * searched.
 */
#include "sim/floor/floor_lists.hpp"

#include <gtest/gtest.h>

#include "sim/floor/floor_gen.hpp"

namespace zun {
namespace {

// Rooms 1 and 5 are plain but only 4 tiles on one side, so they are no event rooms.
const std::vector<Room> kRooms = {
    {0, 0, 5, 5, ROOM_PLAIN},   {0, 0, 9, 4, ROOM_PLAIN}, {0, 0, 6, 6, ROOM_ENTRANCE},
    {0, 0, 7, 8, ROOM_PLAIN},   {0, 0, 3, 3, ROOM_ARENA}, {0, 0, 4, 9, ROOM_PLAIN},
};

TEST(FloorLists, PlainAndEventRoomsWithinARange) {
  EXPECT_EQ(plain_rooms(kRooms, 0, kRooms.size()), (std::vector<uint32_t>{0, 1, 3, 5}));
  // The end is exclusive: room 5 is left out.
  EXPECT_EQ(plain_rooms(kRooms, 2, 5), (std::vector<uint32_t>{3}));
  EXPECT_EQ(event_rooms(kRooms, 0, kRooms.size()), (std::vector<uint32_t>{0, 3}));
  EXPECT_EQ(event_rooms(kRooms, 1, 3), (std::vector<uint32_t>{}));
  EXPECT_TRUE(plain_rooms({}, 0, 0).empty());
}

TEST(FloorLists, DeepFloorTiles) {
  TileGrid g = TileGrid::filled(4, 1, kTileFloor);
  g.tiles[2] = kTileWall;
  // Depth 3 is enough, 2 is not; the 5 belongs to a wall.
  const std::vector<int32_t> wall_dist = {3, 2, 5, 4};
  EXPECT_EQ(deep_floor_tiles(g, wall_dist, 0, 4), (std::vector<uint32_t>{0, 3}));
  EXPECT_EQ(deep_floor_tiles(g, wall_dist, 1, 3), (std::vector<uint32_t>{}));
}

TEST(FloorLists, SquareRoomsCapTheirReach) {
  const std::vector<CavePick> picks = {{20, 10, 3}, {40, 30, 9}};
  // Reach 9 is cut to 5: 40 - 5 = 35, side 11.
  const std::vector<Room> want = {{17, 7, 7, 7, ROOM_PLAIN}, {35, 25, 11, 11, ROOM_PLAIN}};
  EXPECT_EQ(square_rooms(picks), want);
}

TEST(FloorListsDeathTest, RangePastTheListIsFatal) {
  EXPECT_DEATH(plain_rooms(kRooms, 0, kRooms.size() + 1), "");
  EXPECT_DEATH(event_rooms(kRooms, 4, 3), "");
}

}  // namespace
}  // namespace zun
