/*
 * Checks that the flow field follows the players and the map. The helpers build a world with its
 * field already made and put players on it at 4096 units per tile; refresh_flow then updates the
 * field and reports whether anything changed. The first test drives it through moves and removals,
 * the second through a tile edit.
 */
#include "sim/flow/world_flow.hpp"

#include <gtest/gtest.h>

namespace zun {
namespace {

World world_on(TileGrid g) {
  World w;
  w.grid = std::move(g);
  // Built from w.grid, since g has been moved from by this point.
  w.flow = FlowField::make(w.grid);
  return w;
}

void place(World& w, size_t slot, int32_t x, int32_t y) {
  w.players[slot].present = true;
  w.players[slot].x = x;
  w.players[slot].y = y;
}

TEST(LivingPlayerTiles, StandingVisiblePlayersInSlotOrder) {
  World w = world_on(TileGrid::filled(10, 10, 0));
  place(w, 4, 3 * 4096 + 10, 2 * 4096);
  place(w, 1, -1, 4095);  // truncation toward zero: tile (0, 0)
  place(w, 2, 5 * 4096, 5 * 4096);
  w.players[2].downed = true;
  place(w, 3, 6 * 4096, 6 * 4096);
  w.players[3].hidden = 4;
  PlayerTiles t = living_player_tiles(w);
  ASSERT_EQ(t.count, 2);
  EXPECT_EQ(t.tiles[0], (TilePos{0, 0}));
  EXPECT_EQ(t.tiles[1], (TilePos{3, 2}));

  EXPECT_TRUE(refresh_flow(w));
  EXPECT_FALSE(refresh_flow(w));
  // Moving inside a tile changes nothing; crossing a border does.
  w.players[4].x += 100;
  EXPECT_FALSE(refresh_flow(w));
  w.players[4].x += 4096;
  EXPECT_TRUE(refresh_flow(w));
  // All down or gone: the field clears and the monsters have no direction.
  w.players[1].downed = true;
  w.players[4].present = false;
  EXPECT_TRUE(refresh_flow(w));
  EXPECT_EQ(w.flow.dir, std::vector<uint8_t>(100, kFlowNoDir));
}

TEST(SetWorldTile, LiveFieldMatchesAFreshOne) {
  TileGrid g = TileGrid::filled(8, 5, 0);
  for (int32_t y = 0; y < 5; ++y) g.tiles[g.index(4, y)] = 1;  // a wall splits the map
  World w = world_on(g);
  place(w, 0, 1 * 4096, 2 * 4096);
  refresh_flow(w);
  EXPECT_EQ(w.flow.dist[w.grid.index(6, 2)], kFlowUnreached);
  // Opening (4, 2) gives a straight path along row 2 from x = 1 to x = 6, hence the distance of 5
  // below. The refresh must report a change although no player moved.
  set_world_tile(w, 4, 2, 0);
  EXPECT_TRUE(refresh_flow(w));
  World fresh = world_on(w.grid);
  fresh.players = w.players;
  refresh_flow(fresh);
  EXPECT_EQ(w.flow.mask, fresh.flow.mask);
  EXPECT_EQ(w.flow.dist, fresh.flow.dist);
  EXPECT_EQ(w.flow.dir, fresh.flow.dir);
  EXPECT_EQ(w.flow.dist[w.grid.index(6, 2)], 5);
}

}  // namespace
}  // namespace zun
