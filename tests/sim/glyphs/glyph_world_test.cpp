/*
 * Checks the glyph actions on a player's board inside the world. A found glyph enters the bag, is
 * selected, then placed on a cell, and returns to the bag when taken; keys point at cells that
 * hold sockets. Tests that need a particular board write placed and keys directly, which skips the
 * placing rules.
 */
#include "sim/glyphs/glyph_world.hpp"

#include <gtest/gtest.h>

#include "sim/class/class_tables.hpp"

namespace zun {
namespace {

World one_player() {
  World w;
  w.players[0].present = true;
  // The class must be set, because glyph commands do nothing for class 0.
  w.players[0].class_id = 1;
  return w;
}

TEST(GlyphWorld, FullBagTurnsAFindIntoGold) {
  World w = one_player();
  for (uint32_t i = 0; i < 32; ++i) give_glyph(w, 0, Glyph::make(i, GLYPH_GEM));
  EXPECT_EQ(w.glyph_boards[0].version, 32u);
  EXPECT_EQ(w.events.newest().kind, FX_GLYPH_FOUND);
  EXPECT_EQ(w.events.newest().a, GLYPH_GEM);
  give_glyph(w, 0, Glyph::make(99, GLYPH_GEM));
  EXPECT_EQ(w.glyph_boards[0].bag.size(), 32u);
  // The 33rd glyph is paid out as 40 gold, and the version stays put because the board did not
  // change.
  EXPECT_EQ(w.players[0].gold, 40u);
  EXPECT_EQ(w.glyph_boards[0].version, 32u);
  // And stops glyphs coming off the board.
  w.glyph_boards[0].placed.push_back({Glyph::make(1, GLYPH_STAT), 41, 0});
  EXPECT_FALSE(take_glyph(w, 0, 41));
}

TEST(GlyphWorld, PlaceTakeAndTheUnlockRule) {
  World w = one_player();
  GlyphBoard& b = w.glyph_boards[0];
  give_glyph(w, 0, Glyph::make(1, GLYPH_UNLOCK));
  give_glyph(w, 0, Glyph::make(2, GLYPH_UNLOCK));
  give_glyph(w, 0, Glyph::make(3, GLYPH_STAT));
  EXPECT_FALSE(place_glyph(w, 0, 41));  // nothing selected
  // Command 1 packs the bag index above two bits of rotation: 1 << 2 | 2 is 6, meaning index 1 at
  // rotation 2.
  apply_glyph_command(w, 0, 1, 0 << 2 | 0);
  EXPECT_EQ(b.selected, 0);
  EXPECT_TRUE(place_glyph(w, 0, 41));
  EXPECT_EQ(b.selected, kNoGlyph);
  EXPECT_EQ(b.bag.size(), 2u);
  EXPECT_EQ(w.events.newest().kind, FX_LEARN);
  apply_glyph_command(w, 0, 1, 0 << 2 | 1);  // the second unlock
  // Cell 39 is free and beside the core, but the board already holds an unlock at 41.
  EXPECT_FALSE(place_glyph(w, 0, 39));
  apply_glyph_command(w, 0, 1, 1 << 2 | 2);  // the stat glyph, rotation 2
  EXPECT_EQ(b.rotation, 2);
  // Unpacked, 255 would be index 63 and rotation 3; instead it clears both.
  apply_glyph_command(w, 0, 1, 255);
  EXPECT_EQ(b.selected, kNoGlyph);
  EXPECT_EQ(b.rotation, 0);
  apply_glyph_command(w, 0, 1, 9 << 2);  // past the bag: nothing selected
  EXPECT_EQ(b.selected, kNoGlyph);
  // Taking: a leaf goes back to the end of the bag and frees its key.
  b.keys[2] = 41;
  EXPECT_TRUE(take_glyph(w, 0, 41));
  EXPECT_EQ(b.bag.back(), Glyph::make(1, GLYPH_UNLOCK));
  EXPECT_EQ(b.keys[2], kNoGlyph);
  // A bridge stays.
  const Glyph g = Glyph::make(5, GLYPH_STAT);
  // Cell 42 reaches the core only through 41, so it has to be taken first.
  b.placed = {{g, 41, 0}, {g, 42, 0}};
  EXPECT_FALSE(take_glyph(w, 0, 41));
  EXPECT_TRUE(take_glyph(w, 0, 42));
  // No class: commands do nothing.
  w.players[0].class_id = 0;
  const GlyphBoard before = b;
  // With a class set this would select the first bag entry, so an unchanged board shows that the
  // command was dropped.
  apply_glyph_command(w, 0, 1, 0);
  EXPECT_EQ(b, before);
}

TEST(GlyphWorld, CapacityLimitsPlacements) {
  World w = one_player();  // level 1, rank 0: 7 places
  GlyphBoard& b = w.glyph_boards[0];
  const Glyph g = Glyph::make(5, GLYPH_STAT);
  for (uint8_t c : {41, 42, 43, 44, 39, 38, 37}) b.placed.push_back({g, c, 0});
  give_glyph(w, 0, Glyph::make(8, GLYPH_GEM));
  b.select(0, 0);
  EXPECT_FALSE(place_glyph(w, 0, 31));
  w.fame[0] = 100;  // rank 1: one more
  // The refused attempt kept the selection, so no new select is needed.
  EXPECT_TRUE(place_glyph(w, 0, 31));
}

TEST(GlyphWorld, SwapKeysRebuildsFromPathsFirst) {
  World w = one_player();
  GlyphBoard& b = w.glyph_boards[0];
  b.placed = {{Glyph::make(1, GLYPH_SOCKET, 0), 39, 0}, {Glyph::make(2, GLYPH_SOCKET, 2), 41, 1}};
  b.keys = {39, 41, 255, 255};
  swap_glyph_keys(w, 0, 0, 0);
  EXPECT_EQ(b.keys, (std::array<uint8_t, 4>{39, 41, 255, 255}));
  // No socket sits at 77, so that key is dropped when the keys are rebuilt after 0 and 1 trade
  // places.
  b.keys = {39, 41, 77, 255};
  apply_glyph_command(w, 0, 4, 0 << 2 | 1);
  EXPECT_EQ(b.keys, (std::array<uint8_t, 4>{41, 39, 255, 255}));
}

TEST(GlyphWorld, StarterBoardFromTheSkillSlots) {
  World w = one_player();
  // The entries 255 and 200 get no socket. Skill 2 therefore lands on key 1, not on key 2 as its
  // position in the bar would suggest.
  w.players[0].bar = {0, 255, 2, 200};
  setup_glyph_board(w, 0, 2);
  const GlyphBoard& b = w.glyph_boards[0];
  ASSERT_EQ(b.placed.size(), 2u);
  EXPECT_EQ(b.placed[0].cell, 39);
  EXPECT_EQ(b.placed[0].glyph.skill(), 0);
  EXPECT_EQ(b.placed[1].cell, 41);
  EXPECT_EQ(b.placed[1].rotation, 1);
  EXPECT_EQ(b.placed[1].glyph.skill(), 2);
  EXPECT_EQ(b.keys[0], 39);
  EXPECT_EQ(b.keys[1], 41);
  EXPECT_EQ(b.bag.size(), 2u);
  EXPECT_EQ(b.bag[0].tier(), GLYPH_GEM);
  // Without skills: one to three first-tier actives are drawn; the result is the same every time.
  World a = one_player(), c = one_player();
  setup_glyph_board(a, 0, 0);
  setup_glyph_board(c, 0, 0);
  EXPECT_EQ(a.glyph_boards[0], c.glyph_boards[0]);
  EXPECT_GE(a.glyph_boards[0].placed.size(), 1u);
  for (const PlacedGlyph& g : a.glyph_boards[0].placed) EXPECT_TRUE(is_active(g.glyph.skill()) && is_first_tier(g.glyph.skill()));
}

}  // namespace
}  // namespace zun
