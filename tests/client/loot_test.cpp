// The loot views and the loot actions, through the stand-in engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sim/codec/snapshot.hpp"
#include "sim/loot/loot.hpp"
#include "sim/world/world.hpp"
#include "standin_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

// Drives the loot calls of a game node the way a script would and compares the answers with the
// world behind them. The usual path is that joined() builds a solo game and runs one frame, the
// test writes items, drops or positions straight into the World, and call() then reads a view or
// queues an action. A queued action takes effect as frames() runs, so a test that looks for its
// result steps the engine first. Positions in the World are fixed-point, 4096 units to a tile and
// 256 to a pixel, while the views answer in pixels.
Item item_of(uint8_t row, uint16_t level, uint8_t rarity) {
  Item it = Item::make(31, level, rarity, 0);
  // forced_base holds the row plus one, so row 5, which the views name Leather Cap, is stored as
  // 6.
  it.forced_base = uint8_t(row + 1);
  it.craft_count = 1;  // stores its (no) affixes
  return it;
}

// Fixture for solo and hosted games. world() hands out the live World, so what a test writes shows
// in the next view call, and a reference taken from it sees what later frames change.
class Loot : public LinkedEngine {
 protected:
  // A solo node whose player has joined (town unless a start depth is given).
  standin::ObjectPtr joined(int64_t start_depth = 0, int64_t mobs = 10) {
    // One frame has to run before a test can use player slot 0. It also puts the first entry in
    // the solo log, which the log size checks further down count.
    standin::ObjectPtr o = ready_node({{"mob_count", Value::integer(mobs)}, {"start_depth", Value::integer(start_depth)}});
    engine.physics_process(o, 1.0 / 30);
    return o;
  }
  // For solo games only, as it goes through solo(); a node from hosting() is read through
  // current_world() instead.
  World& world(standin::ObjectPtr o) { return *horde(o).solo()->world; }
  void frames(standin::ObjectPtr o, int n) {
    for (int i = 0; i < n; ++i) engine.physics_process(o, 1.0 / 30);
  }
  // Takes world units, not tiles. The previous position is set with the current one, so the jump
  // does not look like a move of many tiles in one tick.
  void place(standin::ObjectPtr o, int32_t x, int32_t y) {
    PlayerSlot& s = world(o).players[0];
    s.x = s.prev_x = x;
    s.y = s.prev_y = y;
  }
  // A node running a hosted game of its own on loopback (the local player in slot 0).
  standin::ObjectPtr hosting() {
    standin::ObjectPtr o = ready_node({{"mob_count", Value::integer(10)}});
    SimConfig c;
    c.obstacles = 40;
    c.mob_count = 10;
    c.width_px = c.height_px = 2048;
    // Port 0 lets the system pick a free port, so tests running side by side do not compete for
    // one.
    std::optional<NetServer> server = NetServer::bind("127.0.0.1:0", c, nullptr);
    EXPECT_TRUE(server);
    auto owned = std::make_unique<NetServer>(std::move(*server));
    // The slot is reserved while the server can still be reached through owned; the next line
    // moves the server into the game and leaves owned empty.
    const uint64_t slot = owned->reserve_local_slot();
    horde(o).game = HostGame{std::move(owned), slot};
    engine.physics_process(o, 1.0 / 30);
    return o;
  }
};

// The middle of a tile in world units: tile 19 gives 19 x 4096 + 2048 = 79872, which is 312 pixels
// at 256 units each.
constexpr int32_t centre(int32_t tile) { return tile * 4096 + 2048; }

// Without a game the views asked here keep their types and answer with an empty container or a
// zero instead of nil, so a caller can read the result without asking first whether a game runs.
TEST_F(Loot, EmptyValuesWithoutAGame) {
  standin::ObjectPtr o = new_node();
  EXPECT_EQ(call(o, "loot_bag").type, standin::TYPE_DICTIONARY);
  EXPECT_TRUE(call(o, "loot_bag").keys.empty());
  EXPECT_EQ(call(o, "drops_mine").type, standin::TYPE_PACKED_FLOAT32_ARRAY);
  EXPECT_TRUE(call(o, "drops_mine").f32.empty());
  EXPECT_EQ(call(o, "loot_filter_now").i, 0);
  EXPECT_EQ(call(o, "loot_version").i, 0);  // 0, not -1: the change counter's empty value
  EXPECT_TRUE(call(o, "loot_place").keys.empty());
  EXPECT_FALSE(call(o, "debug_stand_at", {Value::string("chest")}).b);
}

// The slot is cleared first so that nothing the player holds on joining is counted. Equipment
// keeps eight entries with nil for an empty place, whereas an empty bag or stash is an array of no
// items.
TEST_F(Loot, AnEmptyInventory) {
  standin::ObjectPtr o = joined();
  PlayerLoot& pl = world(o).loot.of(0);
  pl = PlayerLoot{};
  const Value bag = call(o, "loot_bag");
  EXPECT_EQ(keys_of(bag), (std::vector<std::string>{"bag", "stash", "equipped", "bag_max", "stash_max"}));
  EXPECT_EQ(bag.find("bag")->type, standin::TYPE_ARRAY);
  EXPECT_TRUE(bag.find("bag")->items.empty());
  EXPECT_TRUE(bag.find("stash")->items.empty());
  ASSERT_EQ(bag.find("equipped")->items.size(), 8u);
  for (const Value& e : bag.find("equipped")->items) EXPECT_EQ(e.type, standin::TYPE_NIL);
  EXPECT_EQ(bag.find("bag_max")->i, 12);
  EXPECT_EQ(bag.find("stash_max")->i, 60);
}

// The equipped list goes by equipment index, so the relic has to land at 6 and the amulet at 7,
// with nils holding places 0 to 5. Bag and stash keep their stored order, which matters because
// the actions name an item by its index.
TEST_F(Loot, WornItemsByEquipmentIndexAndListsInOrder) {
  standin::ObjectPtr o = joined();
  PlayerLoot& pl = world(o).loot.of(0);
  pl = PlayerLoot{};
  pl.equipment[kEquipAmulet] = item_of(21, 5, kRarityRare);  // Starflower Amulet
  pl.equipment[kEquipRelic] = item_of(62, 5, kRarityRelic);  // Blood Chalice
  pl.bag.push_back(item_of(5, 1, kRarityMagic));
  pl.bag.push_back(item_of(6, 1, kRarityMagic));
  pl.stash.push_back(item_of(7, 1, kRarityMagic));
  const Value bag = call(o, "loot_bag");
  const std::vector<Value>& eq = bag.find("equipped")->items;
  ASSERT_EQ(eq.size(), 8u);
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(eq[k].type, standin::TYPE_NIL) << k;
  EXPECT_EQ(eq[6].find("base")->s, "Blood Chalice");
  EXPECT_EQ(eq[7].find("base")->s, "Starflower Amulet");
  ASSERT_EQ(bag.find("bag")->items.size(), 2u);
  EXPECT_EQ(bag.find("bag")->items[0].find("base")->s, "Leather Cap");
  EXPECT_EQ(bag.find("bag")->items[1].find("base")->s, "Leather Tunic");
  EXPECT_EQ(bag.find("stash")->items[0].find("base")->s, "Leather Gloves");
}

// The answer is one flat array with four floats per drop: x and y in pixels, rarity, and age in
// seconds. Slots are read in ascending order and those of other owners are skipped, so three of
// the four drops give 12 floats.
TEST_F(Loot, OnlyTheLocalPlayersDrops) {
  standin::ObjectPtr o = joined();
  World& w = world(o);
  w.loot.ground.clear();
  // Writes chosen slots directly and leaves gaps between them, so the view has to pass over unused
  // slots as well as another player's.
  auto drop = [&](size_t slot, uint8_t owner, int32_t x, int32_t y, uint8_t rarity, uint32_t tick) {
    GroundSlot& g = w.loot.ground.slots[slot];
    g.owner = owner;
    g.x = x;
    g.y = y;
    g.item = Item::make(1, 1, rarity, 0);
    g.drop_tick = tick;
  };
  drop(1, 1, 256, 256, 2, w.tick);               // another player's
  // 2560 / 256 = 10 and -512 / 256 = -2, so a negative coordinate keeps its sign on the way to
  // pixels.
  drop(3, 0, 2560, -512, 4, w.tick);             // dropped this tick
  // The age is an unsigned difference, so it stays 45 even where w.tick - 45 itself wraps below
  // zero; 45 / 30 ticks a second = 1.5.
  drop(7, 0, 384, 128, 0, w.tick - 45);          // a second and a half ago
  drop(9, 0, 0, 0, 1, w.tick + 30);              // a drop tick ahead wraps as unsigned
  const std::vector<float> f = call(o, "drops_mine").f32;
  ASSERT_EQ(f.size(), 12u);
  EXPECT_EQ(std::vector<float>(f.begin(), f.begin() + 8), (std::vector<float>{10.0f, -2.0f, 4.0f, 0.0f, 1.5f, 0.5f, 0.0f, 1.5f}));
  // -30 as uint32_t is 4294967266, about 143 million seconds, so the expected value goes through
  // the same float division instead of being written out.
  EXPECT_EQ(f[11], float(uint32_t(-30)) / 30.0f);
  w.loot.ground.clear();
  EXPECT_TRUE(call(o, "drops_mine").f32.empty());
}

// The counter belongs to the whole world's loot, so a caller that reloads its view on a change
// must expect reloads that show nothing new.
TEST_F(Loot, VersionFollowsEveryPlayersChanges) {
  standin::ObjectPtr o = joined();
  World& w = world(o);
  const int64_t before = call(o, "loot_version").i;
  EXPECT_EQ(before, int64_t(w.loot.loot_version));
  // A second player's deposit moves the shared counter though the local inventory is untouched.
  w.loot.of(1).bag.push_back(item_of(5, 1, kRarityMagic));
  ASSERT_TRUE(deposit(w, 1, 0));
  EXPECT_EQ(call(o, "loot_version").i, before + 1);
  // The largest 32-bit value shows that the counter is widened as unsigned; by way of a signed int
  // it would arrive as -1.
  w.loot.loot_version = 0xFFFFFFFFu;
  EXPECT_EQ(call(o, "loot_version").i, 4294967295);
}

// A command the simulation refuses changes nothing and leaves the counter; the same command where it is
// allowed moves it by one.
TEST_F(Loot, ARefusedCommandLeavesTheVersion) {
  standin::ObjectPtr o = joined();
  World& w = world(o);
  PlayerLoot& pl = w.loot.of(0);
  pl = PlayerLoot{};
  pl.bag.push_back(item_of(5, 4, kRarityRare));
  // Being a favourite blocks the salvage below but not the deposit at the end, so one item serves
  // both the refused and the allowed commands.
  pl.bag[0].fav = 1;
  w.players[0].gold = 0;
  // The craft case is placed on the artificer's own tile, so its position is not what refuses it;
  // a level 4 item would cost (0 + 1) x 4 x 10 = 40 gold.
  const struct {
    const char* what;
    int32_t tile_x, tile_y;
    const char* method;
    std::vector<Value> args;
  } refused[] = {
      {"a deposit away from the chest", 32, 40, "loot_deposit", {Value::integer(0)}},
      {"a craft without the gold",
       53,
       12,
       "loot_craft",
       {Value::integer(0), Value::string("bag"), Value::integer(0)}},
      {"a favourite's salvage", 32, 40, "loot_salvage", {Value::boolean(true), Value::integer(0)}},
  };
  for (const auto& c : refused) {
    place(o, centre(c.tile_x), centre(c.tile_y));
    const int64_t before = call(o, "loot_version").i;
    call(o, c.method, c.args);
    // A queued command carries a repeat count of 4, so five frames let it run out before the next
    // case queues its own.
    frames(o, 5);
    EXPECT_EQ(call(o, "loot_version").i, before) << c.what;
    // Stops the test on failure, because the later cases and the final deposit all name this item
    // by index 0.
    ASSERT_EQ(pl.bag.size(), 1u) << c.what;
    EXPECT_TRUE(pl.stash.empty()) << c.what;
  }
  place(o, centre(19), centre(12));  // at the chest
  const int64_t before = call(o, "loot_version").i;
  call(o, "loot_deposit", {Value::integer(0)});
  frames(o, 5);
  EXPECT_EQ(pl.stash.size(), 1u);
  // Exactly one step, although the command was queued with four repeats: carrying it out more than
  // once would show here or in the stash size.
  EXPECT_EQ(call(o, "loot_version").i, before + 1);
}

// The limit is applied in two stages. The action passes levels up to 7 in its argument, so 7 is
// sent as it is, and the world then keeps it as 4. A level within the limit, such as 2, is stored
// unchanged.
TEST_F(Loot, FilterLevelIsKeptAtFour) {
  standin::ObjectPtr o = joined();
  EXPECT_EQ(call(o, "loot_filter_now").i, 0);
  call(o, "loot_filter", {Value::integer(7)});
  frames(o, 5);
  EXPECT_EQ(call(o, "loot_filter_now").i, 4);
  call(o, "loot_filter", {Value::integer(2)});
  frames(o, 5);
  EXPECT_EQ(call(o, "loot_filter_now").i, 2);
}

// Walks the edges of both areas in world units. The chest's covers tiles 17 to 21 across and 10 to
// 14 down: 17 x 4096 = 69632 is inside and 22 x 4096 = 90112 is outside. The artificer's covers
// tiles 47 to 58 and 8 to 16. Lower edges belong to an area and upper edges do not.
TEST_F(Loot, TownPlacesAndTheirEdges) {
  standin::ObjectPtr o = joined();
  struct Case {
    int32_t x, y;
    bool chest, artificer;
  } cases[] = {
      {69632, 49152, true, false},  {69631, 49152, false, false}, {90111, 49152, true, false},
      {90112, 49152, false, false}, {79872, 40960, true, false},  {79872, 40959, false, false},
      {79872, 61439, true, false},  {79872, 61440, false, false}, {192512, 32768, false, true},
      {192511, 32768, false, false}, {241663, 69631, false, true}, {241664, 69631, false, false},
      {217088, 32767, false, false}, {217088, 69632, false, false},
  };
  for (const Case& c : cases) {
    place(o, c.x, c.y);
    const Value d = call(o, "loot_place");
    ASSERT_EQ(d.keys.size(), 4u);
    EXPECT_EQ(d.keys[0].s, "at_chest");
    EXPECT_EQ(d.keys[1].s, "at_artificer");
    EXPECT_EQ(d.find("at_chest")->b, c.chest) << c.x << "," << c.y;
    EXPECT_EQ(d.find("at_artificer")->b, c.artificer) << c.x << "," << c.y;
    // The positions of the places do not depend on where the player is: 312 and 200 are the middle
    // of tile (19, 12) in pixels, 848 and 200 that of tile (53, 12).
    EXPECT_EQ(d.find("chest")->v[0], 312.0f);
    EXPECT_EQ(d.find("chest")->v[1], 200.0f);
    EXPECT_EQ(d.find("artificer")->v[0], 848.0f);
    EXPECT_EQ(d.find("artificer")->v[1], 200.0f);
  }
  place(o, centre(19), centre(12));
  // A downed player is not at the chest even on the chest's own tile, so the flag tells whether
  // the place can be used and not just where the player is.
  world(o).players[0].downed = true;
  EXPECT_FALSE(call(o, "loot_place").find("at_chest")->b);
}

// At depth 1 the same tile no longer counts, yet the positions are still filled in. A caller
// therefore has to go by the flags and not by whether a position is present.
TEST_F(Loot, PlacesAreTownOnly) {
  standin::ObjectPtr o = joined(1);
  place(o, centre(19), centre(12));
  const Value d = call(o, "loot_place");
  EXPECT_FALSE(d.find("at_chest")->b);
  EXPECT_FALSE(d.find("at_artificer")->b);
  EXPECT_EQ(d.find("chest")->v[0], 312.0f);
}

// Called on the class, without a node. Each pair is a name and a unit to put after the number; the
// unit brings its own leading space where one is wanted, as " px" does and "%" does not, and is
// empty for a plain number.
TEST_F(Loot, StatNamesNeedNoGame) {
  standin::CallResult r = engine.call_static("Horde", "loot_stat_names", {});
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.value.items.size(), 20u);
  for (const Value& e : r.value.items) {
    EXPECT_EQ(e.type, standin::TYPE_PACKED_STRING_ARRAY);
    EXPECT_EQ(e.strings.size(), 2u);
  }
  EXPECT_EQ(r.value.items[0].strings, (std::vector<std::string>{"Attack damage", "%"}));
  EXPECT_EQ(r.value.items[5].strings, (std::vector<std::string>{"Max HP", ""}));
  EXPECT_EQ(r.value.items[8].strings, (std::vector<std::string>{"Pickup reach", " px"}));
  EXPECT_EQ(r.value.items[13].strings, (std::vector<std::string>{"Heal per 20 kills", ""}));
  EXPECT_EQ(r.value.items[19].strings, (std::vector<std::string>{"Wizard skills", " ranks"}));
}

// A jump cannot be reproduced from logged input, so it begins a new recording: the log is emptied
// and replay_base becomes a snapshot of the world after the move.
TEST_F(Loot, StandAtTheTownPlacesTakesANewBase) {
  standin::ObjectPtr o = joined();
  struct Case {
    const char* place;
    // These are the tiles the player is put on, not those of the places themselves: (19, 13) is
    // one below the chest's (19, 12), and (53, 16) is in the last row of the artificer's area.
    int32_t tx, ty;
  } cases[] = {{"dock", 12, 22}, {"gate", 32, 10},    {"chest", 19, 13},
               {"board", 26, 21}, {"gambler", 48, 26}, {"artificer", 53, 16}};
  for (const Case& c : cases) {
    // Refills the log that the previous jump emptied; otherwise finding it empty after the next
    // jump would prove nothing.
    frames(o, 2);
    ASSERT_FALSE(horde(o).solo()->log.empty());
    EXPECT_TRUE(call(o, "debug_stand_at", {Value::string(c.place)}).b) << c.place;
    const PlayerSlot& s = world(o).players[0];
    EXPECT_EQ(s.x, centre(c.tx)) << c.place;
    EXPECT_EQ(s.y, centre(c.ty)) << c.place;
    EXPECT_EQ(s.prev_x, s.x);
    EXPECT_EQ(s.prev_y, s.y);
    EXPECT_TRUE(horde(o).solo()->log.empty());
    std::vector<uint8_t> snap;
    // Encoded after the call, so it matches only a base taken with the player already at the new
    // place. A base left from the previous round would differ.
    encode_snapshot(world(o), snap);
    EXPECT_EQ(horde(o).replay_base, snap) << c.place;
  }
}

// Names have to match exactly, so a capital, a trailing space or a newline is enough for a
// refusal. "cursed" is refused too in this town game, although the next test has it accepted on a
// floor with a chest.
TEST_F(Loot, StandAtRefusesOtherTexts) {
  standin::ObjectPtr o = joined();
  frames(o, 2);
  const PlayerSlot before = world(o).players[0];
  for (const char* text : {"Chest", "", "chest ", "dock\n", "cursed", "nowhere"})
    EXPECT_FALSE(call(o, "debug_stand_at", {Value::string(text)}).b) << text;
  EXPECT_EQ(world(o).players[0], before);
  EXPECT_FALSE(horde(o).replay_base.has_value());
  // One entry from joined() and two from frames(), so the refusals neither cleared the log nor
  // added to it.
  EXPECT_EQ(horde(o).solo()->log.size(), 3u);
}

TEST_F(Loot, StandAtTheCursedChest) {
  standin::ObjectPtr o = joined(1);
  // The chest is given in tiles, and the player is put on the tile below it: y 31 for a chest at y
  // 30.
  world(o).floor_info.chest = Vec2{20, 30};
  EXPECT_TRUE(call(o, "debug_stand_at", {Value::string("cursed")}).b);
  EXPECT_EQ(world(o).players[0].x, centre(20));
  EXPECT_EQ(world(o).players[0].y, centre(31));
}

// One fixed place and one mob are tried, since they are looked up differently and both have to be
// refused before the player moves.
TEST_F(Loot, StandAtOnlyInASoloGame) {
  standin::ObjectPtr o = hosting();
  const PlayerSlot before = horde(o).current_world()->players[0];
  for (const char* text : {"chest", "elite"}) EXPECT_FALSE(call(o, "debug_stand_at", {Value::string(text)}).b);
  EXPECT_EQ(horde(o).current_world()->players[0], before);
}

// The expected mob is worked out before the call, because the call may change the very kind or
// elite value by which it is picked.
TEST_F(Loot, StandNextToAChosenMob) {
  for (const char* place : {"elite", "spitter", "charger"}) {
    standin::ObjectPtr o = joined(4, 300);
    World& w = world(o);
    const MobTable& m = w.mobs;
    // The mob the rule picks: the first alive one that fits, else the first alive one.
    size_t chosen = m.len(), first = m.len();
    // m.len() means not found yet. With mob 0 dead, mob 1 alive but plain and mob 4 a spitter,
    // first becomes 1 and chosen 4; with no spitter at all, chosen falls back to 1.
    for (size_t i = 0; i < m.len() && chosen == m.len(); ++i) {
      if (!m.alive[i]) continue;
      if (first == m.len()) first = i;
      const std::string p = place;
      if (p == "spitter" ? m.kind[i] == 8 : p == "charger" ? m.kind[i] == 9 : m.elite[i] != 0) chosen = i;
    }
    if (chosen == m.len()) chosen = first;
    ASSERT_LT(chosen, m.len());
    // Copied now, since m refers to the live table and the call may overwrite the value.
    const uint8_t elite_before = m.elite[chosen];
    ASSERT_TRUE(call(o, "debug_stand_at", {Value::string(place)}).b) << place;
    const std::string p = place;
    if (p == "spitter") {
      // Must hold for the fallback too: a mob of another kind has to have been turned into kind 8.
      EXPECT_EQ(m.kind[chosen], 8);
    } else if (p == "charger") {
      EXPECT_EQ(m.kind[chosen], 9);
    } else {
      // A mob that was already elite keeps its value, and a plain one is given 7.
      EXPECT_EQ(m.elite[chosen], elite_before == 0 ? 7 : elite_before);
    }
    EXPECT_EQ(m.alive[chosen], 1);
    EXPECT_EQ(m.awake[chosen], 1);
    for (size_t i = 0; i < m.len(); ++i) {
      if (i == chosen || !m.alive[i]) continue;
      const int64_t dx = int64_t(m.x[i]) - m.x[chosen], dy = int64_t(m.y[i]) - m.y[chosen];
      // No other living mob may be within 76800 units, which is 300 pixels. The squares need 64
      // bits, as 76800 squared is 5898240000.
      EXPECT_GT(dx * dx + dy * dy, int64_t(76800) * 76800) << place << " mob " << i;
    }
    const PlayerSlot& s = w.players[0];
    // Counted in whole tiles: seven along one axis or five along both, which is nearly the same
    // distance, about 7.07.
    const int32_t dtx = s.x / 4096 - m.x[chosen] / 4096, dty = s.y / 4096 - m.y[chosen] / 4096;
    EXPECT_TRUE((std::abs(dtx) == 7 && dty == 0) || (dtx == 0 && std::abs(dty) == 7) ||
                (std::abs(dtx) == 5 && std::abs(dty) == 5))
        << place << " " << dtx << "," << dty;
    EXPECT_EQ(s.x % 4096, 2048);
    // An open tile alone is not enough; a wall in between would keep the player from facing the
    // mob.
    EXPECT_TRUE(w.grid.line_clear(m.x[chosen], m.y[chosen], s.x, s.y));
    EXPECT_TRUE(horde(o).replay_base.has_value());
    engine.destroy(o);
  }
}

// With no open tile in reach the refusal leaves the mobs, the player and the replay base as they were.
TEST_F(Loot, StandNextToAMobFindsTheTileBeforeChangingAnything) {
  standin::ObjectPtr o = joined(4, 300);
  World& w = world(o);
  frames(o, 1);
  // With walls everywhere the search for a standing tile must fail, while there are still living
  // mobs to choose from.
  std::fill(w.grid.tiles.begin(), w.grid.tiles.end(), kTileWall);
  // A full copy, so that a mob made elite, woken or removed ahead of the refusal would show in the
  // comparison.
  const MobTable mobs = w.mobs;
  const PlayerSlot player = w.players[0];
  for (const char* place : {"elite", "spitter", "charger"})
    EXPECT_FALSE(call(o, "debug_stand_at", {Value::string(place)}).b) << place;
  EXPECT_EQ(w.mobs, mobs);
  EXPECT_EQ(w.players[0], player);
  EXPECT_FALSE(horde(o).replay_base.has_value());
  EXPECT_EQ(horde(o).solo()->log.size(), 2u);
  std::fill(w.mobs.alive.begin(), w.mobs.alive.end(), 0);  // and with no mob at all
  EXPECT_FALSE(call(o, "debug_stand_at", {Value::string("elite")}).b);
}

// ---- actions ----

struct Queued {
  uint8_t group, arg;
};
// Takes the command word apart: the low four bits are the sequence number, the next four the
// group, and the eight above them the argument. 0x4271 gives group 7 and argument 0x42.
Queued queued(const Horde& h) { return {uint8_t(h.command.code >> 4 & 15), uint8_t(h.command.code >> 8)}; }

// Numbers out of range are clamped to what the argument can hold. Equipping keeps the index in
// seven bits and sets 0x80 for a positive second value, so (-5, 1) becomes 0x80. Crafting adds its
// first value, clamped to 0 to 2, to group 5. Crafts and favourites mark the list in the top two
// bits, 0 for stash, 0x40 for worn and 0xC0 for bag, which makes bag item 5 0xC5. The filter is
// 0x20 plus a level clamped to 0 to 7.
TEST_F(Loot, ActionsQueueTheirCommands) {
  struct Case {
    const char* method;
    std::vector<Value> args;
    uint8_t group, arg;
  } cases[] = {
      {"loot_equip", {Value::integer(300), Value::integer(0)}, 1, 127},
      {"loot_equip", {Value::integer(-5), Value::integer(1)}, 1, 0x80},
      {"loot_equip", {Value::integer(3), Value::integer(-1)}, 1, 3},
      {"loot_equip_bag", {Value::integer(300), Value::integer(2)}, 12, 0xFF},
      {"loot_equip_bag", {Value::integer(2), Value::integer(0)}, 12, 2},
      {"loot_unequip", {Value::integer(9)}, 2, 7},
      {"loot_unequip", {Value::integer(-1)}, 2, 0},
      {"loot_deposit", {Value::integer(300)}, 13, 255},
      {"loot_deposit", {Value::integer(4)}, 13, 4},
      {"loot_withdraw", {Value::integer(-2)}, 14, 0},
      {"loot_withdraw", {Value::integer(59)}, 14, 59},
      {"loot_deposit_all", {}, 15, 0},
      {"loot_salvage", {Value::boolean(true), Value::integer(3)}, 4, 3},
      {"loot_salvage", {Value::boolean(false), Value::integer(3)}, 3, 3},
      {"loot_salvage", {Value::boolean(true), Value::integer(999)}, 4, 255},
      {"loot_craft", {Value::integer(5), Value::string("worn"), Value::integer(2)}, 7, 0x42},
      {"loot_craft", {Value::integer(-1), Value::string("stash"), Value::integer(63)}, 5, 63},
      {"loot_craft", {Value::integer(1), Value::string("bag"), Value::integer(5)}, 6, 0xC5},
      {"loot_craft", {Value::integer(0), Value::string("worn"), Value::integer(7)}, 5, 0x47},
      {"loot_favourite", {Value::string("bag"), Value::integer(5)}, 8, 0xC5},
      {"loot_favourite", {Value::string("bag"), Value::integer(63)}, 8, 0xFF},
      {"loot_favourite", {Value::string("worn"), Value::integer(0)}, 8, 0x40},
      {"loot_favourite", {Value::string("stash"), Value::integer(0)}, 8, 0},
      {"loot_filter", {Value::integer(9)}, 11, 0x27},
      {"loot_filter", {Value::integer(-3)}, 11, 0x20},
      {"loot_filter", {Value::integer(2)}, 11, 0x22},
  };
  standin::ObjectPtr o = new_node();  // actions need no game
  for (const Case& c : cases) {
    const uint8_t last = horde(o).command.last_seq;
    call(o, c.method, c.args);
    const Horde& h = horde(o);
    EXPECT_EQ(queued(h).group, c.group) << c.method;
    EXPECT_EQ(queued(h).arg, c.arg) << c.method;
    EXPECT_EQ(h.command.second_family, 0) << c.method;
    EXPECT_EQ(h.command.repeats, 4) << c.method;
    // The number of the very first command is left open. After it the numbers run to 15 and return
    // to 1, as 15 % 15 + 1 = 1, so 0 is skipped; the table is long enough to pass that point.
    if (last != 0) {
      EXPECT_EQ(h.command.last_seq, last % 15 + 1) << c.method;
    }
    EXPECT_EQ(h.command.code & 15, h.command.last_seq);
  }
}

// Unlike the plain numbers above, an index out of range is refused and not clamped. It has six
// bits, so stash item 64 would spill into the list bits and become worn item 0. The value 2^32
// catches an early narrowing, since cut to 32 bits it would be a valid 0.
TEST_F(Loot, CraftAndFavouriteRefuseOtherListsAndIndexes) {
  struct Case {
    const char* list;
    int64_t idx;
  } cases[] = {{"Bag", 0}, {"bag", 64}, {"bag", -1},   {"stash", 64}, {"stash", -1}, {"worn", 8},
               {"WORN", 1}, {"", 0},    {"bags", 0},   {"bag", int64_t(1) << 32}, {"stash", int64_t(1) << 32}};
  standin::ObjectPtr o = new_node();
  // A mark no queued command leaves behind: its code ends in 4 while last_seq is 9, and queueing
  // makes the two equal.
  horde(o).command = CommandSlot{0x1234, 0, 0, 9};
  for (const Case& c : cases) {
    call(o, "loot_craft", {Value::integer(0), Value::string(c.list), Value::integer(c.idx)});
    call(o, "loot_favourite", {Value::string(c.list), Value::integer(c.idx)});
    EXPECT_EQ(horde(o).command.code, 0x1234) << c.list << " " << c.idx;
    EXPECT_EQ(horde(o).command.repeats, 0);
    EXPECT_EQ(horde(o).command.last_seq, 9);
  }
}

// The bag items the actions name are the ones the world's step changes.
TEST_F(Loot, BagCraftAndBagFavouriteChangeTheItem) {
  standin::ObjectPtr o = joined();
  World& w = world(o);
  PlayerLoot& pl = w.loot.of(0);
  pl = PlayerLoot{};
  // Two bag items, so that an action on one index can be seen to leave the other alone.
  pl.bag.push_back(item_of(5, 4, kRarityRare));
  pl.bag.push_back(item_of(6, 4, kRarityRare));
  pl.stash.push_back(item_of(7, 4, kRarityRare));
  w.players[0].gold = 1000;
  place(o, centre(53), centre(12));  // at the artificer

  // Collects the a field of craft events from a given position on, which keeps events already in
  // the list out of the result.
  auto crafts_since = [&w](size_t from) {
    std::vector<int32_t> values;
    for (size_t i = from; i < w.events.size(); ++i)
      if (w.events[i].kind == FX_CRAFT) values.push_back(w.events[i].a);
    return values;
  };
  size_t events = w.events.size();
  call(o, "loot_craft", {Value::integer(0), Value::string("bag"), Value::integer(1)});
  frames(o, 5);
  EXPECT_EQ(pl.bag[0], item_of(5, 4, kRarityRare));
  // item_of() starts without affixes and with craft_count 1, so a single craft shows as one affix
  // and a count of 2.
  EXPECT_EQ(pl.bag[1].expand().affix_count, 1);
  EXPECT_EQ(pl.bag[1].craft_count, 2);
  EXPECT_EQ(w.players[0].gold, 1000u - 40u);  // (0 + 1) x 4 x 10
  EXPECT_EQ(crafts_since(events), std::vector<int32_t>{0});

  call(o, "loot_favourite", {Value::string("bag"), Value::integer(0)});
  frames(o, 5);
  EXPECT_EQ(pl.bag[0].fav, 1);
  EXPECT_EQ(pl.bag[1].fav, 0);
  const Value bag = call(o, "loot_bag");
  EXPECT_TRUE(bag.find("bag")->items[0].find("fav")->b);

  // A stash craft is sent, but the simulation crafts no stash item: nothing changes, no event.
  events = w.events.size();
  const Item stashed = pl.stash[0];
  call(o, "loot_craft", {Value::integer(0), Value::string("stash"), Value::integer(0)});
  frames(o, 5);
  EXPECT_EQ(pl.stash[0], stashed);
  EXPECT_TRUE(crafts_since(events).empty());
}

// A node holds a single command, so the second call overwrites the first before a frame can send
// it. A caller that needs both has to let frames run in between.
TEST_F(Loot, TheNewerOfTwoActionsInOneFrameIsSent) {
  standin::ObjectPtr o = joined();
  PlayerLoot& pl = world(o).loot.of(0);
  pl = PlayerLoot{};
  pl.bag.push_back(item_of(5, 4, kRarityRare));
  pl.bag.push_back(item_of(6, 4, kRarityRare));
  call(o, "loot_favourite", {Value::string("bag"), Value::integer(0)});
  call(o, "loot_favourite", {Value::string("bag"), Value::integer(1)});
  frames(o, 5);
  EXPECT_EQ(pl.bag[0].fav, 0);
  EXPECT_EQ(pl.bag[1].fav, 1);
}

TEST_F(Loot, WornFavouriteAndDepositAllThroughTheStep) {
  standin::ObjectPtr o = joined();
  World& w = world(o);
  PlayerLoot& pl = w.loot.of(0);
  pl = PlayerLoot{};
  pl.equipment[kEquipHead] = item_of(5, 4, kRarityRare);
  for (int i = 0; i < 3; ++i) pl.bag.push_back(item_of(6, 4, kRarityMagic));
  // For worn items the index is the equipment index, and 1 is the head.
  call(o, "loot_favourite", {Value::string("worn"), Value::integer(1)});
  frames(o, 5);
  EXPECT_EQ(pl.equipment[kEquipHead]->fav, 1);
  place(o, centre(19), centre(12));  // at the chest
  // One command empties the whole bag, whereas loot_deposit names a single item.
  call(o, "loot_deposit_all");
  frames(o, 5);
  EXPECT_TRUE(pl.bag.empty());
  EXPECT_EQ(pl.stash.size(), 3u);
}

}  // namespace
}  // namespace zun
