// The town views, through the stand-in engine.
#include <gtest/gtest.h>

#include "sim/floor/town.hpp"
#include "run_view_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

// Asks the nodes two things about the town: what its map looks like and which spots the player can
// use from where they stand. The spot tests write position, aim or the downed state straight into
// the world and call the view at once, with no frame in between. `town_map` answers even without a
// game, while `town_here` returns a bit value that is 0 without a game or for a downed player.
class TownViews : public RunViewTest {};

TEST_F(TownViews, TheMapWithOrWithoutAGame) {
  standin::ObjectPtr o = solo_game();
  for (standin::ObjectPtr n : {idle(), o}) {
    const Value rows = call(n, "town_map");
    ASSERT_EQ(rows.type, standin::TYPE_PACKED_STRING_ARRAY);
    ASSERT_EQ(rows.strings.size(), 44u);
    for (size_t y = 0; y < 44; ++y) {
      ASSERT_EQ(rows.strings[y].size(), 64u);
      EXPECT_EQ(rows.strings[y], TOWN_MAP[y]);
    }
    EXPECT_EQ(rows.strings[40][32], 'E');
    EXPECT_EQ(rows.strings[5][32], 'D');
  }
  // Each character is a wall of the town floor exactly when it blocks.
  const Value rows = call(o, "town_map");
  const TileGrid& g = world(o).grid;
  ASSERT_EQ(g.width, 64);
  ASSERT_EQ(g.height, 44);
  // A character in this set must sit on a nonzero grid tile and one outside it on a zero tile, so
  // a new map character that blocks has to be added here too.
  const std::string blocking = "#T~ArVCGQLHoxbhnlKFvew";
  for (int32_t y = 0; y < 44; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const char c = rows.strings[size_t(y)][size_t(x)];
      EXPECT_EQ(g.tile(x, y) != 0, blocking.find(c) != std::string::npos) << x << "," << y << " " << c;
    }
}

// A tile is 4096 units wide, and several cases sit right at an edge: x = 16 * 4096 + 4095 is still
// column 16 and gives 0, while 21 * 4096 + 4095 is still column 21 and gives the chest's 1.
TEST_F(TownViews, SpotsUnderThePlayer) {
  struct Case {
    int32_t x, y;  // position in units
    int8_t aim_x, aim_y;
    int64_t bits;
  } cases[] = {
      {19 * 4096 + 100, 13 * 4096, 7, 0, 1},  // beside the chest
      {17 * 4096, 10 * 4096, 7, 0, 1},
      {21 * 4096 + 4095, 14 * 4096 + 4095, 7, 0, 1},
      {16 * 4096 + 4095, 12 * 4096, 7, 0, 0},
      {22 * 4096, 13 * 4096, 7, 0, 0},
      {19 * 4096, 9 * 4096 + 2048, 7, 0, 0},
      {47 * 4096, 9 * 4096, 7, 0, 2},  // the artificer's area
      {46 * 4096 + 2048, 9 * 4096, 7, 0, 0},
      {58 * 4096, 16 * 4096, 7, 0, 2},
      {47 * 4096, 17 * 4096, 7, 0, 0},
      {45 * 4096, 26 * 4096, 7, 0, 4},  // the gamble stand
      {51 * 4096, 27 * 4096, 7, 0, 4},
      {44 * 4096 + 2048, 26 * 4096, 7, 0, 0},
      {48 * 4096, 28 * 4096, 7, 0, 0},
      {26 * 4096, 21 * 4096, 7, 0, 16},  // the quest board
      {29 * 4096, 22 * 4096, 7, 0, 16},
      {26 * 4096, 23 * 4096, 7, 0, 0},
      {23 * 4096 + 2048, 21 * 4096, 7, 0, 0},
      {12 * 4096 + 2048, 22 * 4096 + 2048, 0, -7, 8},  // on the dock, aiming into the pond
      {24 * 4096 + 2048, 13 * 4096, 7, 0, 0},
  };
  standin::ObjectPtr o = solo_game();
  PlayerSlot& p = world(o).players[0];
  for (const Case& c : cases) {
    p.x = c.x;
    p.y = c.y;
    p.aim_x = c.aim_x;
    p.aim_y = c.aim_y;
    EXPECT_EQ(call(o, "town_here").i, c.bits) << c.x / 4096 << "," << c.y / 4096;
  }
}

TEST_F(TownViews, NoSpotsOffTheTownOrWhenDown) {
  EXPECT_EQ(call(idle(), "town_here").i, 0);
  const auto at_chest = [](World& w) {
    w.players[0].x = 19 * 4096 + 2048;
    w.players[0].y = 12 * 4096 + 2048;
  };
  standin::ObjectPtr town = solo_game();
  at_chest(world(town));
  EXPECT_EQ(call(town, "town_here").i, 1);
  world(town).players[0].downed = true;
  EXPECT_EQ(call(town, "town_here").i, 0);
  // The player stands on the very coordinates that gave 1 above, so position alone must not be
  // enough.
  for (standin::ObjectPtr o : {solo_game(30, 2), solo_game(30, 0, 7, true)}) {
    at_chest(world(o));
    EXPECT_EQ(call(o, "town_here").i, 0);
  }
  standin::ObjectPtr hub = hosting_node();
  EXPECT_EQ(call(client_node(server_of(hub).port(), 71), "town_here").i, 0);
}

}  // namespace
}  // namespace zun
