// Fishing views through the stand-in engine: the local line, the cast lines to draw and the last catch.
#include <gtest/gtest.h>

#include "sim/fishing/fishing.hpp"
#include "view_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

// Writes player slots and fishing state straight into a town world, calls the node's fishing views
// by method name and compares the arrays and dictionaries that come back. No test steps the
// simulation, so the views must read the world afresh at each call. World positions count 4096
// units to a tile, while the drawn lines come out in pixels of 256 units. The last test swaps in a
// node without a game, where the same calls must return empty values.
class FishingView : public ViewTest {};

TEST_F(FishingView, FacingWater) {
  World& w = town();
  PlayerSlot& s = w.players[0];
  // Every octant is searched at each reach, so what counts is water within three tiles, not the aim.
  auto find = [](bool water) {
    // Goes row by row and stops at the first tile whose answer matches; (-1, -1) means that none
    // did.
    for (int32_t y = 0; y < 44; ++y)
      for (int32_t x = 0; x < 64; ++x)
        if (town_water_ahead(uint32_t(x), uint32_t(y), 7, 0).has_value() == water)
          return std::make_pair(x, y);
    return std::make_pair(-1, -1);
  };
  const auto [dry_x, dry_y] = find(false);
  const auto [shore_x, shore_y] = find(true);
  ASSERT_GE(shore_x, 0);
  s.x = dry_x * 4096 + 2048;
  s.y = dry_y * 4096 + 2048;
  s.aim_x = 7;
  s.aim_y = 0;
  w.fishing.lines[0].state = kFishWaiting;
  // All bits set means no catch and comes out as -1 in the third value. The second value is the
  // line's state: 1 while waiting, 2 at a bite.
  w.fishing.catches[0] = 0xFFFFFFFFu;
  EXPECT_EQ(call(node, "fishing_me").i32, (std::vector<int32_t>{0, 1, -1}));
  // 4095 is the last unit before the next tile, so the far edge must still count as the shore
  // tile.
  s.x = shore_x * 4096 + 4095;
  s.y = shore_y * 4096;
  EXPECT_EQ(call(node, "fishing_me").i32, (std::vector<int32_t>{1, 1, -1}));
  s.aim_x = 0;
  s.aim_y = -7;
  EXPECT_EQ(call(node, "fishing_me").i32[0], 1);
  s.downed = true;
  EXPECT_EQ(call(node, "fishing_me").i32[0], 0);
  s.downed = false;
  w.fishing.lines[0].state = kFishBite;
  w.fishing.catches[0] = 4;
  w.floor = 3;  // off the town floor the other two still report
  EXPECT_EQ(call(node, "fishing_me").i32, (std::vector<int32_t>{0, 2, 4}));
  EXPECT_TRUE(call(node, "fishing_lines").f32.empty());
}

TEST_F(FishingView, CastLines) {
  World& w = town();
  w.fishing.lines = {};
  w.players[0].x = 2560;
  w.players[0].y = 512;
  w.players[3].x = -256;
  w.players[3].y = 0;
  // Rows come out by slot, seven floats each: player position, line position, state, 1 for slot
  // 0's line and 0 for slot 3's, then the share of bite time left. 2560 / 256 = 10 pixels; a timer
  // of 27 gives 27 / 27 = 1, and a waiting line gives 0 in spite of its 90.
  w.fishing.lines[3] = {10, 5120, 1024, 90, kFishWaiting};
  w.fishing.lines[0] = {20, 256, 768, 27, kFishBite};
  EXPECT_EQ(call(node, "fishing_lines").f32, (std::vector<float>{10, 2, 1, 3, 2, 1, 1,  //
                                                                 -1, 0, 20, 4, 1, 0, 0}));
  w.fishing.lines[0].timer = 26;
  EXPECT_EQ(call(node, "fishing_lines").f32[6], 26.0f / 27.0f);
  w.fishing.lines[3] = {};
  EXPECT_EQ(call(node, "fishing_lines").f32.size(), 7u);
}

TEST_F(FishingView, LastCatchByKind) {
  World& w = town();
  LastCatch& last = w.fishing.last[0];
  EXPECT_TRUE(call(node, "fishing_last").keys.empty());
  EXPECT_EQ(call(node, "fishing_last_tick").i, -1);

  // A fish's tier goes with its seed, not its rarity: seed 5 has rarity 4 but tier 2. Junk is tier
  // 0 even at rarity 3, while an item's tier equals its rarity.
  struct Case {
    uint8_t fav;
    uint64_t seed;
    uint8_t rarity;
    int64_t tier;
    const char* kind;
    const char* name;  // null: the item's own name
  } cases[] = {
      {kFavNoItem, 7, 0, 3, "fish", "Old Grumble"},
      {kFavNoItem, 0, 0, 0, "fish", "Mossback Minnow"},
      {kFavNoItem, 2, 0, 1, "fish", "Gatewater Trout"},
      {kFavNoItem, 5, 4, 2, "fish", "Duskscale Carp"},
      {kFavJunk, 3, 3, 0, "junk", "Chipped Teacup"},
      {0, 123456, 3, 3, "item", nullptr},
      {1, 99, 1, 1, "item", nullptr},
  };
  for (const Case& c : cases) {
    last.what = Item::make(c.seed, 5, c.rarity, kOriginFished);
    last.what.fav = c.fav;
    // Above 2147483647, so a tick narrowed to a signed 32-bit integer would come back negative.
    last.tick = 4000000000u;
    last.gold = c.fav == 0 || c.fav == 1 ? 0 : 35;
    const Value d = call(node, "fishing_last");
    const bool item = c.name == nullptr;
    const std::vector<std::string> want =
        item ? std::vector<std::string>{"name", "gold", "tier", "card", "kind"}
             : std::vector<std::string>{"name", "gold", "tier", "kind"};
    EXPECT_EQ(keys(d), want);
    EXPECT_EQ(d.find("name")->s, item ? catch_name(last.what) : std::string(c.name));
    EXPECT_EQ(d.find("gold")->i, last.gold);
    EXPECT_EQ(d.find("tier")->i, c.tier);
    EXPECT_EQ(d.find("kind")->s, c.kind);
    EXPECT_EQ(call(node, "fishing_last_tick").i, 4000000000);
  }
}

TEST_F(FishingView, AStoredRowOutsideTheTablesFailsTheCall) {
  World& w = town();
  LastCatch& last = w.fishing.last[0];
  last.tick = 9;
  for (uint8_t fav : {kFavNoItem, kFavJunk}) {
    // One past the highest seeds that LastCatchByKind reads with success, 7 for fish and 3 for
    // junk.
    last.what = Item::make(fav == kFavNoItem ? 8 : 4, 1, 0, kOriginFished);
    last.what.fav = fav;
    engine.clear_errors();
    EXPECT_FALSE(engine.call(node, "fishing_last", {}).ok());
    EXPECT_FALSE(engine.take_errors().empty());
  }
  last.what.fav = 7;  // no kind the simulation stores
  EXPECT_FALSE(engine.call(node, "fishing_last", {}).ok());
  engine.take_errors();
  // A valid row reads normally again, so a failed call leaves nothing behind.
  last.what.seed = 1;
  last.what.fav = kFavJunk;
  EXPECT_EQ(call(node, "fishing_last").find("name")->s, "Tangle of Pondweed");
}

TEST_F(FishingView, WithoutAGame) {
  node = idle();
  // The type is checked apart from the content, since a null result would look just as empty.
  EXPECT_EQ(call(node, "fishing_me").type, standin::TYPE_PACKED_INT32_ARRAY);
  EXPECT_TRUE(call(node, "fishing_me").i32.empty());
  EXPECT_TRUE(call(node, "fishing_lines").f32.empty());
  EXPECT_TRUE(call(node, "fishing_last").keys.empty());
  EXPECT_EQ(call(node, "fishing_last_tick").i, -1);
}

}  // namespace
}  // namespace zun
