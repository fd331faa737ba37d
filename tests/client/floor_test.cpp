// The floor views, through the stand-in engine.
#include <gtest/gtest.h>

#include <map>

#include "sim/floor/town.hpp"
#include "run_view_fixture.hpp"

namespace zun {
namespace {

using standin::Value;
using Keys = std::vector<std::string>;

// Starts solo games at chosen depths, overwrites parts of their worlds and checks what the node's
// floor calls return. Tiles become 16 pixels: rectangles start at a tile's corner and points sit
// at its centre, so tile (32, 40) gives (520, 648). The world is read at each call, which lets a
// test change a field and ask the same node again. The list here is the exact key order for a
// floor without chest, modifier or held floor; tests insert the optional keys into a copy at their
// fixed places.
const Keys kBaseKeys = {"depth", "dive", "entrance", "stairs", "stairs_radius_px", "stairs_progress", "floor_mobs",
                        "mod_name", "has_shrine", "shrine", "portal_progress", "held_depth", "town",
                        "spot_radius_px", "seal", "seal_active", "seal_progress", "pads", "party_deepest",
                        "bleed_left", "bleed_frac", "landmark_names", "landmark_rects"};

std::pair<float, float> xy(const Value& v) { return {v.v[0], v.v[1]}; }
std::array<float, 4> rect(const Value& v) { return {v.v[0], v.v[1], v.v[2], v.v[3]}; }

class FloorViews : public RunViewTest {
 protected:
  Value info(standin::ObjectPtr o) { return call(o, "floor_info"); }
};

TEST_F(FloorViews, EmptyWithoutAWorld) {
  standin::ObjectPtr hub = hosting_node();
  // Two ways to have no world: an idle node, and a client that was given a host's port but holds
  // no world yet.
  for (standin::ObjectPtr o : {idle(), client_node(server_of(hub).port(), 61)}) {
    const Value size = call(o, "arena_size");
    EXPECT_EQ(size.type, standin::TYPE_VECTOR2);
    EXPECT_EQ(xy(size), std::make_pair(0.0f, 0.0f));
    for (const char* m : {"floor_runs", "pillar_rects", "floor_info", "floor_layout", "packs_live"}) {
      const Value v = call(o, m);
      // A Value keeps arrays, dictionaries and packed integers in separate members, so one check
      // over all three fits each of the methods in the list.
      EXPECT_TRUE(v.items.empty() && v.keys.empty() && v.i32.empty()) << m;
    }
    EXPECT_EQ(call(o, "packs_live").type, standin::TYPE_PACKED_INT32_ARRAY);
  }
}

// Every tile lies in exactly one rectangle: a run of open tiles or a pillar of a blocked one; runs are
// maximal (nothing open just before or after them).
TEST_F(FloorViews, RunsAndPillarsCoverEveryTileOnce) {
  // Layout expects halls at depth 1 and caves at depth 3, so both dungeon styles are covered, next
  // to the town and the arena.
  struct Case {
    int64_t depth;
    bool arena;
  } cases[] = {{0, false}, {1, false}, {3, false}, {0, true}};
  for (const Case& c : cases) {
    standin::ObjectPtr o = solo_game(30, c.depth, 5, c.arena);
    const TileGrid& g = world(o).grid;
    EXPECT_EQ(xy(call(o, "arena_size")), std::make_pair(float(g.width) * 16, float(g.height) * 16));
    std::vector<int> cover(g.tiles.size(), 0);
    for (const Value& r : call(o, "floor_runs").items) {
      ASSERT_EQ(r.type, standin::TYPE_RECT2);
      const auto [x, y, wd, ht] = rect(r);
      ASSERT_EQ(ht, 16.0f);
      // The right end is exclusive: x = 32 with a width of 48 gives tiles 2 to 4 and tx1 = 5.
      const int32_t ty = int32_t(y / 16), tx0 = int32_t(x / 16), tx1 = int32_t((x + wd) / 16);
      ASSERT_LT(tx0, tx1);
      EXPECT_TRUE(tx0 == 0 || g.tile(tx0 - 1, ty) != 0);
      EXPECT_TRUE(tx1 == g.width || g.tile(tx1, ty) != 0);
      for (int32_t tx = tx0; tx < tx1; ++tx) {
        EXPECT_EQ(g.tile(tx, ty), 0);
        ++cover[g.index(tx, ty)];
      }
    }
    for (const Value& r : call(o, "pillar_rects").items) {
      const auto [x, y, wd, ht] = rect(r);
      ASSERT_EQ(wd, 16.0f);
      ASSERT_EQ(ht, 16.0f);
      EXPECT_NE(g.tile(int32_t(x / 16), int32_t(y / 16)), 0);
      ++cover[g.index(int32_t(x / 16), int32_t(y / 16))];
    }
    // Counting the ones catches both kinds of error: a tile left out stays at 0 and a tile drawn
    // twice reaches 2, and either makes the count smaller than the grid.
    EXPECT_EQ(std::count(cover.begin(), cover.end(), 1), int64_t(cover.size())) << c.depth;
  }
}

// The four lists of rectangles are Arrays typed to Rect2 (a script may hold them as `Array[Rect2]`), by
// both call forms, and the two methods that return one register that result type; the pads stay untyped.
TEST_F(FloorViews, RectangleListsAreArraysTypedToRect2) {
  for (const char* m : {"floor_runs", "pillar_rects"}) {
    const standin::MethodRecord* r = engine.find_method("Horde", m);
    ASSERT_NE(r, nullptr) << m;
    EXPECT_EQ(r->return_info.type, standin::TYPE_ARRAY) << m;
    EXPECT_EQ(r->return_info.hint, 31u) << m;
    EXPECT_EQ(r->return_info.hint_string, "Rect2") << m;
  }
  for (const char* m : {"arena_size", "floor_info", "floor_layout", "packs_live"}) {
    EXPECT_EQ(engine.find_method("Horde", m)->return_info.hint, 0u) << m;
    EXPECT_EQ(engine.find_method("Horde", m)->return_info.hint_string, "") << m;
  }
  // The element type is checked on empty lists too, because a list with no items gives a script no
  // other sign of what it holds.
  auto expect_rects = [](const Value& v, bool filled, const std::string& what) {
    EXPECT_EQ(v.type, standin::TYPE_ARRAY) << what;
    EXPECT_EQ(v.element.type, standin::TYPE_RECT2) << what;
    EXPECT_EQ(v.items.empty(), !filled) << what;
  };
  standin::ObjectPtr town = solo_game();
  standin::ObjectPtr dungeon = solo_game(40, 1);
  const std::pair<standin::ObjectPtr, bool> nodes[] = {{town, true}, {dungeon, true}, {idle(), false}};
  for (const auto& [o, filled] : nodes) {
    for (const char* m : {"floor_runs", "pillar_rects"}) {
      // The direct form hands back its value by another route, so the element type could survive
      // in one form and be lost in the other.
      const standin::CallResult direct = engine.call_direct(o, m, {});
      ASSERT_TRUE(direct.ok()) << m;
      expect_rects(call(o, m), filled, m);
      expect_rects(direct.value, filled, std::string(m) + " direct");
    }
  }
  const Value town_info = info(town);
  expect_rects(field(town_info, "landmark_rects"), true, "town landmark_rects");
  // An element type of nil means an untyped array; the pads are dictionaries, not rectangles.
  EXPECT_EQ(field(town_info, "pads").element.type, standin::TYPE_NIL);
  // The dungeon has no landmarks, yet its empty list must still be typed.
  expect_rects(field(info(dungeon), "landmark_rects"), false, "dungeon landmark_rects");
  expect_rects(field(call(dungeon, "floor_layout"), "rooms"), true, "dungeon rooms");
  EXPECT_TRUE(engine.errors().empty());
}

TEST_F(FloorViews, RunsSplitAtEveryBlockedValue) {
  standin::ObjectPtr o = solo_game();
  TileGrid& g = world(o).grid;
  // The grid is replaced after the game has started, so the views must take their size from the
  // grid as it is now: 4 by 3 tiles give 64 by 48 pixels.
  g = TileGrid::filled(4, 3, 0);
  for (int32_t x = 0; x < 4; ++x) g.tiles[g.index(x, 1)] = uint8_t(x + 1);  // wall, water, building, ...
  // Row 2 now has one open tile at x = 0, a pillar at 16 and a run of two tiles, 32 pixels wide,
  // at 32. Row 1 is blocked throughout and gives four pillars and no run.
  g.tiles[g.index(1, 2)] = 255;
  std::vector<std::array<float, 4>> runs, pillars;
  for (const Value& r : call(o, "floor_runs").items) runs.push_back(rect(r));
  for (const Value& r : call(o, "pillar_rects").items) pillars.push_back(rect(r));
  EXPECT_EQ(runs, (std::vector<std::array<float, 4>>{{0, 0, 64, 16}, {0, 32, 16, 16}, {32, 32, 32, 16}}));
  EXPECT_EQ(pillars, (std::vector<std::array<float, 4>>{
                         {0, 16, 16, 16}, {16, 16, 16, 16}, {32, 16, 16, 16}, {48, 16, 16, 16}, {16, 32, 16, 16}}));
  EXPECT_EQ(xy(call(o, "arena_size")), std::make_pair(64.0f, 48.0f));
}

TEST_F(FloorViews, TownInfo) {
  standin::ObjectPtr o = solo_game();
  World& w = world(o);
  w.deepest[0] = 13;
  const Value d = info(o);
  EXPECT_EQ(keys(d), kBaseKeys);
  EXPECT_EQ(field(d, "depth").i, 0);
  EXPECT_TRUE(field(d, "dive").b);
  EXPECT_EQ(xy(field(d, "entrance")), std::make_pair(520.0f, 648.0f));  // tile (32, 40)
  EXPECT_EQ(xy(field(d, "stairs")), std::make_pair(520.0f, 88.0f));     // tile (32, 5)
  EXPECT_EQ(field(d, "stairs_radius_px").f, 40.0);
  EXPECT_EQ(field(d, "mod_name").s, "");
  EXPECT_FALSE(field(d, "has_shrine").b);
  // A missing shrine is placed at tile (-1, -1), and -1 * 16 + 8 = -8. Callers must look at
  // has_shrine before they use the point.
  EXPECT_EQ(xy(field(d, "shrine")), std::make_pair(-8.0f, -8.0f));
  EXPECT_EQ(field(d, "held_depth").i, 0);
  EXPECT_TRUE(field(d, "town").b);
  EXPECT_EQ(field(d, "spot_radius_px").f, 24.0);
  EXPECT_EQ(xy(field(d, "seal")), std::make_pair(360.0f, 136.0f));
  EXPECT_FALSE(field(d, "seal_active").b);
  EXPECT_EQ(field(d, "party_deepest").i, 13);
  // -1 means that no wipe countdown runs; one that has run out reads 0, as
  // DwellsShrineAndWipeCountdown checks.
  EXPECT_EQ(field(d, "bleed_left").f, -1.0);
  EXPECT_EQ(field(d, "bleed_frac").f, 0.0);
  const Value& names = field(d, "landmark_names");
  // Names and rectangles pair by index, so "Artificer" goes with the rectangle at index 1: corner
  // at tile (49, 10), 8 by 5 tiles. "Home" is there twice because there are two such buildings.
  EXPECT_EQ(names.strings,
            (std::vector<std::string>{"Storehouse", "Artificer", "Gambler", "Quest board", "Leaderboard", "Home",
                                      "Home"}));
  ASSERT_EQ(field(d, "landmark_rects").items.size(), 7u);
  EXPECT_EQ(rect(field(d, "landmark_rects").items[1]), (std::array<float, 4>{784, 160, 128, 80}));
  const Value& pads = field(d, "pads");
  ASSERT_EQ(pads.items.size(), 3u);
  // The pads stand on tiles 41, 45 and 49 of row 7, for example 41 * 16 + 8 = 664.
  const float pad_x[] = {664, 728, 792};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(keys(pads.items[i]), (Keys{"pos", "depth", "active", "progress"}));
    EXPECT_EQ(xy(field(pads.items[i], "pos")), std::make_pair(pad_x[i], 120.0f));
  }
}

// A building's rectangle is the outline of its letter on the town map.
TEST_F(FloorViews, LandmarksOutlineTheirBuildings) {
  standin::ObjectPtr o = solo_game();
  const Value d = info(o);
  // The letters follow the order of landmark_names, so a change to that order must be made here as
  // well.
  const char letters[] = {'V', 'C', 'G', 'Q', 'L', 'H', 'H'};
  for (size_t i = 0; i < 7; ++i) {
    const auto [x, y, wd, ht] = rect(field(d, "landmark_rects").items[i]);
    for (int32_t ty = 0; ty < kTownHeight; ++ty)
      for (int32_t tx = 0; tx < kTownWidth; ++tx) {
        // Right and bottom edges are excluded: a rectangle at 784 with a width of 128 holds
        // columns 49 to 56, since 57 * 16 = 912 is already outside.
        const bool inside = tx * 16 >= x && tx * 16 < x + wd && ty * 16 >= y && ty * 16 < y + ht;
        if (!inside) continue;
        EXPECT_EQ(TOWN_MAP[size_t(ty)][size_t(tx)], letters[i]) << i << " " << tx << "," << ty;
      }
  }
  // The two homes together hold every "H", the other buildings every tile of their letter.
  std::map<char, int> inside, total;
  for (int32_t ty = 0; ty < kTownHeight; ++ty)
    for (int32_t tx = 0; tx < kTownWidth; ++tx) ++total[TOWN_MAP[size_t(ty)][size_t(tx)]];
  for (size_t i = 0; i < 7; ++i) {
    const auto [x, y, wd, ht] = rect(field(d, "landmark_rects").items[i]);
    // The area in tiles, worked from left to right: 128 / 16 * 80 / 16 = 40. Comparing areas finds
    // a rectangle that is too small, which the letter check above would let pass.
    inside[letters[i]] += int(wd / 16 * ht / 16);
  }
  for (char c : {'V', 'C', 'G', 'Q', 'L', 'H'}) EXPECT_EQ(inside[c], total[c]) << c;
}

TEST_F(FloorViews, PadsByTheShallowestDeepestFloor) {
  struct Case {
    uint32_t deepest;
    // Pad depths go 3, 8, 13 and on in steps of 5, and the pads show the highest three that do not
    // exceed the deepest floor. 40 gives 28, 33 and 38; 9 gives only 3 and 8. A depth of 0 is an
    // unused pad and must be inactive.
    std::array<int64_t, 3> depths;
  } cases[] = {{2, {0, 0, 0}}, {3, {3, 0, 0}}, {9, {3, 8, 0}}, {13, {3, 8, 13}}, {40, {28, 33, 38}}};
  standin::ObjectPtr o = solo_game();
  World& w = world(o);
  for (const Case& c : cases) {
    w.deepest[0] = c.deepest;
    const Value pads = field(info(o), "pads");
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(field(pads.items[i], "depth").i, c.depths[i]) << c.deepest;
      EXPECT_EQ(field(pads.items[i], "active").b, c.depths[i] != 0) << c.deepest;
    }
  }
  // The dwell shows on its own pad only.
  w.pad_index = 1;
  // Half of the 60 ticks that fill a pad.
  w.pad_ticks = 30;
  const Value pads = field(info(o), "pads");
  EXPECT_EQ(field(pads.items[0], "progress").f, 0.0);
  EXPECT_EQ(field(pads.items[1], "progress").f, 0.5);
  // A held floor activates the seal and shuts every pad.
  w.held = HeldFloor{MobTable{}, 12, w.tick + 95};
  // The seal fills at 90 ticks, not at a pad's 60, so 45 is half.
  w.seal_ticks = 45;
  const Value d = info(o);
  EXPECT_EQ(keys(d).size(), 24u);
  EXPECT_EQ(keys(d)[12], "held_left_s");
  EXPECT_EQ(field(d, "held_depth").i, 12);
  EXPECT_EQ(field(d, "held_left_s").i, 3);  // 95 ticks, whole seconds
  EXPECT_TRUE(field(d, "seal_active").b);
  EXPECT_EQ(field(d, "seal_progress").f, 0.5);
  for (const Value& p : field(d, "pads").items) EXPECT_FALSE(field(p, "active").b);
  // An expiry already past must read 0; a plain unsigned difference would wrap round to a huge
  // number of seconds.
  w.held->expiry = w.tick - 1;
  EXPECT_EQ(field(info(o), "held_left_s").i, 0);
  // With nobody present the party's deepest floor is 0.
  w.players[0].present = false;
  EXPECT_EQ(field(info(o), "party_deepest").i, 0);
}

TEST_F(FloorViews, KeyCountsByWhatTheFloorHas) {
  standin::ObjectPtr o = solo_game(30, 7);
  World& w = world(o);
  // The generated floor may come with any of these, so they are cleared first to reach the bare
  // key list.
  w.floor_info.chest.reset();
  w.floor_info.modifier = kNoModifier;
  w.held.reset();
  EXPECT_EQ(keys(info(o)), kBaseKeys);
  w.floor_info.chest = Vec2{10, 12};
  Keys with_chest = kBaseKeys;
  // The chest keys go between floor_mobs and mod_name, which is at index 7 without them.
  with_chest.insert(with_chest.begin() + 7, {"chest", "chest_phase", "chest_left", "chest_near"});
  EXPECT_EQ(keys(info(o)), with_chest);
  w.floor_info.modifier = MOD_BRITTLE_HORDE;
  Keys with_mod = with_chest;
  // mod_name is present with or without a modifier, but its text and colour follow it only when
  // there is one. Index 12 is 7, plus four chest keys, plus mod_name itself.
  with_mod.insert(with_mod.begin() + 12, {"mod_text", "mod_color"});
  EXPECT_EQ(keys(info(o)), with_mod);
  w.held = HeldFloor{MobTable{}, 7, w.tick + 3000};
  const Value all = info(o);
  // 23 base keys, four for the chest, two for the modifier and one for the held floor. That last
  // key moves from index 12 to 18 because six optional keys now stand before it.
  EXPECT_EQ(keys(all).size(), 30u);
  EXPECT_EQ(keys(all)[18], "held_left_s");
  EXPECT_EQ(field(all, "held_left_s").i, 100);
  EXPECT_FALSE(field(all, "town").b);
  EXPECT_FALSE(field(all, "seal_active").b);  // held, but not in the town
  EXPECT_EQ(xy(field(all, "chest")), std::make_pair(168.0f, 200.0f));
  EXPECT_EQ(field(all, "landmark_names").strings.size(), 0u);
  EXPECT_EQ(field(all, "landmark_rects").items.size(), 0u);
  w.floor_info.chest.reset();
  w.held.reset();
  Keys with_mod_only = kBaseKeys;
  // Without the chest keys the pair moves up to index 8, still right behind mod_name.
  with_mod_only.insert(with_mod_only.begin() + 8, {"mod_text", "mod_color"});
  EXPECT_EQ(keys(info(o)), with_mod_only);
}

TEST_F(FloorViews, Modifiers) {
  // The world stores a modifier as a number, and these rows fix which number shows which words and
  // colour. Renumbering the modifiers would fail here.
  struct Case {
    uint8_t modifier;
    const char* name;
    const char* text;
    int64_t colour;
  } cases[] = {
      {0, "Swarming", "Half again as many mobs, half again the loot", 0xE8C04A},
      {1, "Elite Hunt", "Twice the elite packs", 0xFFD25A},
      {2, "Frenzied", "Mobs are faster; kills give half again the XP", 0xFF6A4A},
      {3, "Brittle Horde", "Mobs have a third less HP but hit a third harder", 0xB0E8FF},
      {4, "Volatile", "Essence reactions hit twice as hard", 0xC6E03A},
  };
  standin::ObjectPtr o = solo_game(30, 7);
  for (const Case& c : cases) {
    world(o).floor_info.modifier = c.modifier;
    const Value d = info(o);
    EXPECT_EQ(field(d, "mod_name").s, c.name);
    EXPECT_EQ(field(d, "mod_text").s, c.text);
    EXPECT_EQ(field(d, "mod_color").i, c.colour);
  }
}

TEST_F(FloorViews, ChestState) {
  standin::ObjectPtr o = solo_game(30, 4);
  World& w = world(o);
  w.floor_info.chest = Vec2{10, 12};
  const int32_t cx = 10 * 4096 + 2048, cy = 12 * 4096 + 2048;
  PlayerSlot& p = w.players[0];
  struct Reach {
    // The reach is 6656 units, or 26 pixels, with the limit itself included. It is a circle and
    // not a square: 4706 units both ways are about 6655.3 from the centre, 4707 about 6656.7.
    int32_t dx, dy;
    bool near;
  } reach[] = {{6656, 0, true}, {6657, 0, false}, {0, -6656, true}, {4706, 4706, true}, {4707, 4707, false}};
  for (const Reach& r : reach) {
    p.x = cx + r.dx;
    p.y = cy + r.dy;
    EXPECT_EQ(field(info(o), "chest_near").b, r.near) << r.dx << " " << r.dy;
  }
  p.x = cx;
  p.y = cy;
  // The player is put back on the chest's centre first, so only the downed flag can turn
  // chest_near off.
  p.downed = true;
  EXPECT_FALSE(field(info(o), "chest_near").b);
  p.downed = false;
  Value d = info(o);
  EXPECT_EQ(field(d, "chest_phase").i, 0);
  EXPECT_EQ(field(d, "chest_left").f, 0.0);
  // The curse running: the time left, and no opening.
  w.tick = 1000;
  // The time left is a share of 600 ticks: 150 / 600 = 0.25. The player still stands on the chest,
  // so the phase is what makes chest_near false.
  w.countdown = Countdown{w.tick + 150, 0, kCountdownCursed};
  d = info(o);
  EXPECT_EQ(field(d, "chest_phase").i, 1);
  EXPECT_EQ(field(d, "chest_left").f, 0.25);
  EXPECT_FALSE(field(d, "chest_near").b);
  // Once the deadline has passed the share stops at 0 and neither goes negative nor wraps.
  w.countdown.deadline = w.tick - 5;
  EXPECT_EQ(field(info(o), "chest_left").f, 0.0);
  // The deadline lies 150 ticks ahead again, but a spent countdown reports no time left.
  w.countdown = Countdown{w.tick + 150, 0, kCountdownSpent};
  d = info(o);
  EXPECT_EQ(field(d, "chest_phase").i, 2);
  EXPECT_EQ(field(d, "chest_left").f, 0.0);
  EXPECT_FALSE(field(d, "chest_near").b);
}

TEST_F(FloorViews, DwellsShrineAndWipeCountdown) {
  standin::ObjectPtr o = solo_game(30, 2);
  World& w = world(o);
  // Stairs and portal both fill at 60 ticks, so 15 gives 0.25 and 45 gives 0.75.
  w.stairs_dwell = 15;
  w.portal_dwell = 45;
  // This tile alone decides both has_shrine and the shrine's position: 5 * 16 + 8 = 88 and 6 * 16
  // + 8 = 104.
  w.portal_tile = {5, 6};
  Value d = info(o);
  EXPECT_EQ(field(d, "depth").i, 2);
  EXPECT_EQ(field(d, "stairs_progress").f, 0.25);
  EXPECT_EQ(field(d, "portal_progress").f, 0.75);
  EXPECT_TRUE(field(d, "has_shrine").b);
  EXPECT_EQ(xy(field(d, "shrine")), std::make_pair(88.0f, 104.0f));
  EXPECT_EQ(field(d, "floor_mobs").i, int64_t(w.floor_info.floor_mobs));
  struct Case {
    int64_t left;  // deadline - tick; none for no countdown
    // The comparison is exact, so the expected values for one tick are divided in float and then
    // widened. 1.0 / 30.0 worked in double would be a slightly different number.
    double seconds, frac;
  } cases[] = {{300, 10.0, 1.0}, {150, 5.0, 0.5}, {1, double(1.0f / 30.0f), double(1.0f / 300.0f)}, {0, 0, 0},
               {-20, 0, 0}};
  // High enough that the row with -20 gives a deadline of 980, behind the tick but not below zero.
  w.tick = 1000;
  for (const Case& c : cases) {
    w.wipe_deadline = uint32_t(1000 + c.left);
    d = info(o);
    EXPECT_EQ(field(d, "bleed_left").f, c.seconds) << c.left;
    EXPECT_EQ(field(d, "bleed_frac").f, c.frac) << c.left;
  }
}

TEST_F(FloorViews, OpenFieldIsFloorZeroButNoTown) {
  // The arena flag overrides the depth of 5 given here, and the floor reports depth 0. The dive
  // and town flags are what tell it apart from the real town.
  standin::ObjectPtr o = solo_game(30, 5, 7, true);
  const Value d = info(o);
  EXPECT_EQ(field(d, "depth").i, 0);
  EXPECT_FALSE(field(d, "dive").b);
  EXPECT_FALSE(field(d, "town").b);
  EXPECT_FALSE(field(d, "seal_active").b);
  // The landmark lists stay full although town is false, so a caller cannot take a filled list as
  // a sign of the town.
  EXPECT_EQ(field(d, "landmark_names").strings.size(), 7u);
  EXPECT_EQ(field(d, "landmark_rects").items.size(), 7u);
  for (const Value& p : field(d, "pads").items) EXPECT_FALSE(field(p, "active").b);
}

TEST_F(FloorViews, PacksLive) {
  standin::ObjectPtr o = solo_game(200, 4);
  World& w = world(o);
  const size_t n = w.floor_info.packs.size();
  // With a single pack, a count credited to the wrong pack could not show.
  ASSERT_GT(n, 1u);
  MobTable& m = w.mobs;
  // Wake some, clear some, and put two rows out of every pack.
  for (size_t i = 0; i < m.len(); i += 3) m.awake[i] = 1;
  for (size_t i = 1; i < m.len(); i += 7) m.alive[i] = 0;
  size_t raised = 0, loose = 0;
  for (size_t i = 0; i < m.len() && (raised == 0 || loose == 0); ++i) {
    // Only a living member of a pack is worth moving out: a dead or packless row would leave the
    // expected counts unchanged and prove nothing.
    if (!m.alive[i] || m.pack[i] < 0) continue;
    if (raised == 0) {
      m.pack[i] = kPackRaised;
      raised = 1;
    } else {
      m.pack[i] = kPackNone;
      loose = 1;
    }
  }
  // Two numbers for each pack, its living members and then those of them awake. They are summed
  // from the same table the view reads, so this has to come after the edits above.
  std::vector<int32_t> expect(2 * n, 0);
  for (size_t i = 0; i < m.len(); ++i)
    if (m.alive[i] && m.pack[i] >= 0 && size_t(m.pack[i]) < n) {
      expect[2 * size_t(m.pack[i])] += 1;
      expect[2 * size_t(m.pack[i]) + 1] += m.awake[i];
    }
  EXPECT_EQ(call(o, "packs_live").i32, expect);
  // The town has no packs.
  EXPECT_TRUE(call(solo_game(), "packs_live").i32.empty());
}

TEST_F(FloorViews, Layout) {
  struct Case {
    int64_t depth;
    // Depths 1 and 25 share the halls style, so the boss flag, expected at 25 alone, cannot be
    // read off the style.
    const char* style;
  } cases[] = {{0, "town"}, {1, "halls"}, {3, "caves"}, {25, "halls"}};
  // Both name lists are indexed by the number stored in the room or pack, so their order must
  // match the simulation's values.
  const char* roles[] = {"plain", "entrance", "stairs", "arena", "vault", "shrine", "fishing", "boss"};
  const char* kinds[] = {"mixed", "runners", "guard", "swarm"};
  for (const Case& c : cases) {
    standin::ObjectPtr o = solo_game(120, c.depth);
    const FloorInfo& f = world(o).floor_info;
    const Value d = call(o, "floor_layout");
    EXPECT_EQ(keys(d), (Keys{"style", "theme", "boss", "vault", "arena", "rooms", "room_roles", "pack_centres",
                             "pack_sizes", "pack_kinds", "has_fishing", "fishing"}));
    EXPECT_EQ(field(d, "style").s, c.style);
    EXPECT_EQ(field(d, "theme").i, f.kind.theme);
    EXPECT_EQ(field(d, "boss").b, c.depth == 25);
    EXPECT_EQ(field(d, "vault").b, f.kind.vault != 0);
    EXPECT_EQ(field(d, "arena").b, f.kind.arena != 0);
    const Value& rooms = field(d, "rooms");
    ASSERT_EQ(rooms.items.size(), f.rooms.size());
    ASSERT_EQ(field(d, "room_roles").strings.size(), f.rooms.size());
    for (size_t i = 0; i < f.rooms.size(); ++i) {
      const Room& r = f.rooms[i];
      EXPECT_EQ(rect(rooms.items[i]), (std::array<float, 4>{float(r.x * 16), float(r.y * 16), float(r.w * 16),
                                                            float(r.h * 16)}));
      EXPECT_EQ(field(d, "room_roles").strings[i], roles[r.role]);
    }
    const Value& centres = field(d, "pack_centres");
    // vec2 holds plain floats, two to a point, so the centre of pack i is at 2 * i and 2 * i + 1.
    ASSERT_EQ(centres.vec2.size(), 2 * f.packs.size());
    for (size_t i = 0; i < f.packs.size(); ++i) {
      EXPECT_EQ(centres.vec2[2 * i], float(f.packs[i].x) * 16 + 8);
      EXPECT_EQ(centres.vec2[2 * i + 1], float(f.packs[i].y) * 16 + 8);
      EXPECT_EQ(field(d, "pack_sizes").i32[i], f.packs[i].size);
      EXPECT_EQ(field(d, "pack_kinds").strings[i], kinds[f.packs[i].kind]);
    }
    EXPECT_EQ(field(d, "has_fishing").b, f.fishing_spot.has_value());
    // A spot that the generator did place has only its flag checked here, because the position is
    // covered by the fixed spot at the end.
    if (!f.fishing_spot) {
      EXPECT_EQ(xy(field(d, "fishing")), std::make_pair(-8.0f, -8.0f));
    }
    if (c.depth == 0) {
      EXPECT_TRUE(f.packs.empty() && field(d, "pack_kinds").strings.empty());
    }
  }
  standin::ObjectPtr o = solo_game(30, 2);
  // Set by hand, so the position is known whatever was generated: 3 * 16 + 8 = 56 and 4 * 16 + 8 =
  // 72.
  world(o).floor_info.fishing_spot = Vec2{3, 4};
  const Value d = call(o, "floor_layout");
  EXPECT_TRUE(field(d, "has_fishing").b);
  EXPECT_EQ(xy(field(d, "fishing")), std::make_pair(56.0f, 72.0f));
}

}  // namespace
}  // namespace zun
