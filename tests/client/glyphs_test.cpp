// The glyph board view through the engine: the board dictionary, the change counter, the actions and the
// starter kit.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "client/views/class_text.hpp"
#include "sim/class/class_tables.hpp"
#include "sim/glyphs/glyph_board.hpp"
#include "solo_node.hpp"

namespace zun {
namespace {

using standin::Value;

// Fixture for the glyph board of player 0 in a solo game. The tests write board and class data
// straight into the world, then read the dictionary to see how the view presents that state.
class GlyphView : public SoloNode {
 protected:
  GlyphBoard& board() { return world().glyph_boards[0]; }
  // Returns a copy, because the dictionary it is taken from is a temporary that ends with this
  // statement.
  Value skills() { return *ask("glyph_board").find("skills"); }
  // The first seed from `from` whose glyph of that tier has the face colour and sides wanted.
  static Glyph find_glyph(uint8_t tier, bool (*wanted)(const GlyphFacts&), uint32_t from = 1) {
    // Seeds are tried in order, so each run finds the same glyph. The predicate is a plain
    // function pointer, so the lambdas passed in cannot capture anything.
    for (uint32_t seed = from; seed < from + 10000; ++seed) {
      const Glyph g = Glyph::make(seed, tier);
      if (wanted(g.facts())) return g;
    }
    // ADD_FAILURE does not stop the test, which runs on with the default glyph but is already
    // marked as failed.
    ADD_FAILURE() << "no such glyph";
    return {};
  }
};

TEST_F(GlyphView, AFreshBoard) {
  const Value d = ask("glyph_board");
  EXPECT_EQ(keys_of(d), (std::vector<std::string>{"core", "has_kit", "size", "core_cell", "capacity",
                                                  "placed", "town", "sel", "sel_rot", "cells", "bag", "fits",
                                                  "skills", "level_cap", "cap_floor"}));
  EXPECT_EQ(d.find("core")->i, 0);
  EXPECT_TRUE(d.find("has_kit")->b);
  EXPECT_EQ(d.find("size")->i, 9);
  // The middle of a 9 by 9 board numbered row by row: 4 x 9 + 4 = 40.
  EXPECT_EQ(d.find("core_cell")->i, 40);
  EXPECT_EQ(d.find("capacity")->i, 7);
  EXPECT_EQ(d.find("placed")->i, 0);
  EXPECT_TRUE(d.find("town")->b);
  EXPECT_EQ(d.find("sel")->i, -1);
  EXPECT_EQ(d.find("fits")->bytes, std::vector<uint8_t>(81, 0));
  // No socket glyphs: four empty sockets.
  const auto& sockets = d.find("skills")->items;
  ASSERT_EQ(sockets.size(), 4u);
  for (int64_t i = 0; i < 4; ++i) {
    const Value& s = sockets[size_t(i)];
    EXPECT_EQ(keys_of(s), (std::vector<std::string>{"slot", "cell", "skill", "level", "link", "mods"}));
    EXPECT_EQ(s.find("slot")->i, i);
    EXPECT_EQ(s.find("cell")->i, -1);
    EXPECT_EQ(s.find("skill")->i, -1);
    EXPECT_EQ(s.find("level")->i, 0);
    EXPECT_EQ(s.find("link")->i, -1);
    EXPECT_TRUE(s.find("mods")->items.empty());
  }
}

TEST_F(GlyphView, CapacityAndLevelCap) {
  world().players[0].xp = 4000000000u;  // level 60
  world().fame[0] = 12000;              // rank 9
  EXPECT_EQ(ask("glyph_board").find("capacity")->i, 75);
  // Each row is the deepest floor, the cap it gives and the floor where the cap next rises. Floor
  // 3 is still below the step at 4, so the cap is 2; floor 11 gives 4 with the next step at 12.
  // From 12 on the cap is 5, and 0 says that no step is left.
  const std::tuple<uint32_t, int64_t, int64_t> cases[] = {{0, 2, 4},  {3, 2, 4},  {4, 3, 8},
                                                         {11, 4, 12}, {12, 5, 0}, {400, 5, 0}};
  for (const auto& [deepest, cap, cap_floor] : cases) {
    world().deepest[0] = deepest;
    const Value d = ask("glyph_board");
    EXPECT_EQ(d.find("level_cap")->i, cap) << deepest;
    EXPECT_EQ(d.find("cap_floor")->i, cap_floor) << deepest;
  }
}

TEST_F(GlyphView, SelectionAndFits) {
  const Glyph g = find_glyph(GLYPH_STAT, [](const GlyphFacts& f) { return f.colour != 0; });
  board().bag = {g, g};
  board().selected = 1;
  board().rotation = 3;
  Value d = ask("glyph_board");
  EXPECT_EQ(d.find("sel")->i, 1);
  EXPECT_EQ(d.find("sel_rot")->i, 3);
  const std::vector<uint8_t>& fits = d.find("fits")->bytes;
  ASSERT_EQ(fits.size(), 81u);
  for (uint8_t c = 0; c < 81; ++c)
    EXPECT_EQ(fits[c], board().can_place(0, c, g.facts(), 3) ? 1 : 0) << int(c);
  // Rows are 9 cells apart, so the core at 40 has 31 above it, 49 below, and 39 and 41 at its
  // sides.
  for (uint8_t c : {31, 39, 41, 49}) EXPECT_EQ(fits[c], 1) << int(c);  // beside the blank core
  EXPECT_EQ(fits[40], 0);
  EXPECT_EQ(fits[0], 0);
  // The bag shrank under the selection; and no selection at all.
  board().bag.pop_back();
  // One glyph is left, so index 1 is past the end, and the view reports no selection instead of
  // the stale index.
  EXPECT_EQ(ask("glyph_board").find("sel")->i, -1);
  EXPECT_EQ(ask("glyph_board").find("fits")->bytes, std::vector<uint8_t>(81, 0));
  board().selected = kNoGlyph;
  EXPECT_EQ(ask("glyph_board").find("sel")->i, -1);
  // A player without a class is shown no fit even with a valid selection.
  board().selected = 0;
  world().players[0].class_id = 0;
  d = ask("glyph_board");
  EXPECT_FALSE(d.find("has_kit")->b);
  EXPECT_EQ(d.find("sel")->i, 0);
  EXPECT_EQ(d.find("fits")->bytes, std::vector<uint8_t>(81, 0));
}

TEST_F(GlyphView, PlacedAndBagGlyphs) {
  // Sides that tell every rotation apart.
  const Glyph g = find_glyph(GLYPH_RANK, [](const GlyphFacts& f) {
    // It is enough that the four sides are not all equal: a row matches itself turned by one step
    // only when all four are the same, and this glyph is placed with one turn.
    return f.sides[0] != f.sides[1] || f.sides[1] != f.sides[2] || f.sides[2] != f.sides[3];
  });
  const GlyphFacts f = g.facts();
  const Glyph gem = Glyph::make(0x80000007u, GLYPH_GEM);
  const Glyph stat = Glyph::make(5, GLYPH_STAT);
  // Cell 39 touches the core and cell 38, while 38 touches only 39, which gives the link counts 2
  // and 1 checked below.
  board().placed = {{g, 39, 1}, {stat, 38, 0}};
  board().bag = {gem};
  const Value d = ask("glyph_board");
  EXPECT_EQ(d.find("placed")->i, 2);
  const Value& cell = d.find("cells")->items.at(0);
  EXPECT_EQ(keys_of(cell), (std::vector<std::string>{"cell", "rot", "sides", "rarity", "seed", "links",
                                                     "face", "name", "text", "face_id", "class"}));
  EXPECT_EQ(cell.find("cell")->i, 39);
  EXPECT_EQ(cell.find("rot")->i, 1);
  // Turned once clockwise: up shows its own left side, and so on round.
  EXPECT_EQ(cell.find("sides")->i32, (std::vector<int32_t>{f.sides[3], f.sides[0], f.sides[1], f.sides[2]}));
  EXPECT_EQ(cell.find("rarity")->i, GLYPH_RANK);
  EXPECT_EQ(cell.find("links")->i, 2);  // the core and the glyph on 38
  EXPECT_EQ(cell.find("face")->s, "passive");
  // The face tells which table the id indexes: kSkills for passive, kAttributes for attr and kGems
  // for mod. A face_id therefore means nothing without its face.
  EXPECT_EQ(cell.find("name")->s, kSkills[f.id].name);
  EXPECT_EQ(cell.find("text")->s, kSkills[f.id].text);
  EXPECT_EQ(cell.find("face_id")->i, f.id);
  EXPECT_EQ(cell.find("class")->i, f.colour);
  const Value& attr = d.find("cells")->items.at(1);
  EXPECT_EQ(attr.find("face")->s, "attr");
  EXPECT_EQ(attr.find("name")->s, kAttributes[stat.facts().id].name);
  EXPECT_EQ(attr.find("text")->s, attribute_text(stat.facts().id));
  EXPECT_EQ(attr.find("links")->i, 1);

  const Value& bagged = d.find("bag")->items.at(0);
  // A glyph in the bag has no cell, rot or links, and its sides are listed unturned.
  EXPECT_EQ(keys_of(bagged), (std::vector<std::string>{"sides", "rarity", "seed", "face", "name", "text",
                                                       "face_id", "class"}));
  const GlyphFacts gf = gem.facts();
  EXPECT_EQ(bagged.find("sides")->i32,
            (std::vector<int32_t>{gf.sides[0], gf.sides[1], gf.sides[2], gf.sides[3]}));
  EXPECT_EQ(bagged.find("seed")->i, 7);  // the top bit cleared
  EXPECT_EQ(bagged.find("face")->s, "mod");
  EXPECT_EQ(bagged.find("name")->s, kGems[gf.id].name);
}

// Every rotation: direction d shows the glyph's own side (d - rot) mod 4. The glyph's sides repeat with no
// period of 1 or 2, so each rotation gives a different row.
TEST_F(GlyphView, SidesAtEveryRotation) {
  const Glyph g = find_glyph(GLYPH_RANK, [](const GlyphFacts& f) {
    return !(f.sides[0] == f.sides[2] && f.sides[1] == f.sides[3]);
  });
  const GlyphFacts f = g.facts();
  const int32_t s0 = f.sides[0], s1 = f.sides[1], s2 = f.sides[2], s3 = f.sides[3];
  const struct {
    uint8_t cell, rot;
    std::vector<int32_t> sides;
  } cases[] = {
      {39, 0, {s0, s1, s2, s3}},
      {41, 1, {s3, s0, s1, s2}},
      {31, 2, {s2, s3, s0, s1}},
      {49, 3, {s1, s2, s3, s0}},
  };
  board().placed.clear();
  // The entries go straight into the board without can_place, so one glyph can stand in all four
  // cells around the core whatever its sides.
  for (const auto& c : cases) board().placed.push_back({g, c.cell, c.rot});
  const Value cells = *ask("glyph_board").find("cells");
  ASSERT_EQ(cells.items.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cells.items[i].find("rot")->i, cases[i].rot);
    EXPECT_EQ(cells.items[i].find("sides")->i32, cases[i].sides) << "rotation " << int(cases[i].rot);
  }
}

TEST_F(GlyphView, Sockets) {
  // The bar is set before the kit is requested, because the kit's sockets take their skills from
  // it. The two keys without a skill get no socket.
  world().players[0].bar = {kWhirlwind, kShieldBash, kNoSkill, kNoSkill};
  ask("debug_starter_glyphs");
  // The first index is the key and the second the gem, so both counts belong to the Shield Bash
  // socket.
  world().classes[0].gems[1][kGemSwift] = 2;
  world().classes[0].gems[1][kGemRune2] = 1;
  Value s = skills();
  const int64_t cells[] = {39, 41, -1, -1};
  const int64_t ids[] = {kWhirlwind, kShieldBash, -1, -1};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s.items[i].find("cell")->i, cells[i]) << i;
    EXPECT_EQ(s.items[i].find("skill")->i, ids[i]) << i;
    const int64_t level = ids[i] < 0 ? 0 : world().classes[0].effective_rank(uint32_t(ids[i]));
    EXPECT_EQ(s.items[i].find("level")->i, level) << i;
    EXPECT_EQ(s.items[i].find("link")->i, -1) << i;
  }
  // Without this check, the level comparison above would also pass if the ranks were all 0.
  EXPECT_GT(s.items[0].find("level")->i, 0);
  EXPECT_TRUE(s.items[0].find("mods")->items.empty());
  const auto& mods = s.items[1].find("mods")->items;
  // Gems with a count of 0 are left out, and w carries the count of those listed.
  ASSERT_EQ(mods.size(), 2u);
  EXPECT_EQ(keys_of(mods[0]), (std::vector<std::string>{"id", "name", "text", "w"}));
  EXPECT_EQ(mods[0].find("id")->i, kGemSwift);
  EXPECT_EQ(mods[0].find("name")->s, "Swift");
  EXPECT_EQ(mods[0].find("text")->s, "20% shorter cooldown");
  EXPECT_EQ(mods[0].find("w")->i, 2);
  EXPECT_EQ(mods[1].find("id")->i, kGemRune2);
  // Gem counts of a key without a socket are not shown.
  world().classes[0].gems[2][kGemPower] = 1;
  EXPECT_TRUE(skills().items[2].find("mods")->items.empty());

  // A keystone socket with any rank shows level 1, whatever the class bonus; an id past the skills, none.
  board().placed = {{Glyph::make(9, GLYPH_SOCKET, kRedMist), 39, 0},
                    {Glyph::make(9, GLYPH_SOCKET, 60), 41, 0}};
  board().keys = {39, 41, kNoGlyph, kNoGlyph};
  world().classes[0].bonus_ranks[kRedMist] = 2;
  world().classes[0].class_bonus = {5, 5, 5};
  s = skills();
  EXPECT_EQ(s.items[0].find("skill")->i, kRedMist);
  EXPECT_EQ(s.items[0].find("level")->i, 1);
  // A socket with an unknown id still reports its cell, while skill and level fall back to -1 and
  // 0.
  EXPECT_EQ(s.items[1].find("cell")->i, 41);
  EXPECT_EQ(s.items[1].find("skill")->i, -1);
  EXPECT_EQ(s.items[1].find("level")->i, 0);
  world().classes[0].bonus_ranks[kRedMist] = 0;
  // The class bonus of 5 alone gives a keystone no level.
  EXPECT_EQ(skills().items[0].find("level")->i, 0);
}

TEST_F(GlyphView, VersionCountsChangesLevelsAndClass) {
  board().version = 3;
  world().players[0].xp = 40;  // level 2
  world().players[0].class_id = 2;
  // The number is the board's counter x 1000 + class x 100 + level: 3000 + 200 + 2. A level below
  // 100 cannot run into the class digit.
  EXPECT_EQ(ask("glyph_version").i, 3202);
  // A select command through the step raises the board's counter.
  ask("glyph_select", {Value::integer(0), Value::integer(1)});
  // glyph_select only queues a command. The board changes in this step, which takes its counter
  // from 3 to 4.
  engine.physics_process(node, 1.0 / 30);
  EXPECT_EQ(ask("glyph_version").i, 4202);
}

TEST_F(GlyphView, ActionsAndTheirRefusals) {
  struct Case {
    const char* method;
    std::vector<int64_t> args;
    // The action's code and argument, or nullopt when nothing may be queued. A glyph_select index
    // outside 0 to 31 is not refused but queued as 0xFF. Otherwise the argument is index x 4 +
    // rotation mod 4: index 3 with rotation 6 gives 12 + 2 = 14, and 31 with -1 gives 124 + 3 =
    // 127.
    std::optional<Queued> want;
  } cases[] = {
      {"glyph_select", {40, 1}, Queued{1, 0xFF}},
      {"glyph_select", {-1, 0}, Queued{1, 0xFF}},
      {"glyph_select", {-2, 1}, Queued{1, 0xFF}},
      {"glyph_select", {32, 0}, Queued{1, 0xFF}},
      {"glyph_select", {3, 6}, Queued{1, 14}},
      {"glyph_select", {31, -1}, Queued{1, 127}},
      {"glyph_place", {81}, std::nullopt},
      {"glyph_place", {-1}, std::nullopt},
      {"glyph_place", {0}, Queued{2, 0}},
      {"glyph_place", {80}, Queued{2, 80}},
      {"glyph_take", {81}, std::nullopt},
      {"glyph_take", {39}, Queued{3, 39}},
      {"glyph_swap_keys", {2, 2}, std::nullopt},
      {"glyph_swap_keys", {0, 4}, std::nullopt},
      {"glyph_swap_keys", {-1, 0}, std::nullopt},
      {"glyph_swap_keys", {1, 3}, Queued{4, 7}},
      {"glyph_swap_keys", {3, 0}, Queued{4, 12}},
  };
  // Key pairs are packed as first x 4 + second, so 1 and 3 give 7. Equal keys, keys outside 0 to 3
  // and cells outside 0 to 80 queue nothing.
  for (const Case& c : cases) expect_action(c.method, c.args, c.want, true);
}

TEST_F(GlyphView, StarterGlyphsChangeTheSoloWorldWithoutARebase) {
  horde(node).replay_base = std::vector<uint8_t>{1, 2, 3};
  const size_t logged = horde(node).solo()->log.size();
  // An empty log could not show whether the call had cleared it.
  ASSERT_GT(logged, 0u);
  ask("debug_starter_glyphs");
  EXPECT_EQ(board().bag.size(), 3u);
  EXPECT_FALSE(board().placed.empty());
  EXPECT_EQ(horde(node).replay_base, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(horde(node).solo()->log.size(), logged);
}

TEST_F(LinkedEngine, GlyphViewsInOtherGames) {
  standin::ObjectPtr o = engine.create("Horde");
  EXPECT_EQ(call(o, "glyph_version").i, -1);
  EXPECT_TRUE(call(o, "glyph_board").keys.empty());
  call(o, "debug_starter_glyphs");  // no game: nothing
  call(o, "glyph_place", {Value::integer(5)});
  // The shift drops the code's low 4 bits. The next 4 hold the action, 2 for placing, and the
  // argument 5 lies above them.
  EXPECT_EQ(horde(o).command.code >> 4, 5 << 4 | 2);  // queued all the same
  // A hosting node's world is not the debug tool's to change.
  SimConfig config;
  config.mob_count = 0;
  config.width_px = config.height_px = 2048;
  std::string error;
  // Port 0 lets the system choose a free port, so the test does not depend on a particular one.
  std::optional<NetServer> server = NetServer::bind("127.0.0.1:0", config, &error);
  ASSERT_TRUE(server) << error;
  horde(o).game = HostGame{std::make_unique<NetServer>(std::move(*server)), 0};
  const World* w = horde(o).current_world();
  ASSERT_NE(w, nullptr);
  // This must be a copy, since a reference would compare the board with itself below.
  const GlyphBoard before = w->glyph_boards[0];
  call(o, "debug_starter_glyphs");
  EXPECT_EQ(w->glyph_boards[0], before);
  EXPECT_EQ(call(o, "glyph_version").i, 1);  // counter 0, level 1, no class yet
  engine.destroy(o);
}

}  // namespace
}  // namespace zun
