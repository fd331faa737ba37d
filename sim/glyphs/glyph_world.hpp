#pragma once
// The glyph board's operations on the World: finding glyphs, the four glyph commands and the starter kit.
#include <cstdint>

#include "sim/glyphs/glyph_board.hpp"
#include "sim/world/world.hpp"

namespace zun {

// Into p's bag; a full bag turns the glyph into 40 gold.
void give_glyph(World& w, uint8_t p, Glyph g);
// The selected bag glyph onto `cell`; false when a rule refuses it.
bool place_glyph(World& w, uint8_t p, uint8_t cell);
// The glyph on `cell` back into the bag, when the bag has room and the board stays connected.
bool take_glyph(World& w, uint8_t p, uint8_t cell);
// Keys rebuilt from the skill paths, then keys a and b swapped; nothing when a equals b.
void swap_glyph_keys(World& w, uint8_t p, uint8_t a, uint8_t b);
// Second-family groups 1..4 (select, place, take, swap keys); only for a player with a class.
void apply_glyph_command(World& w, uint8_t p, uint8_t group, uint8_t arg);
// The starter sockets from p's skill slots (or drawn ones) and n gem glyphs.
void setup_glyph_board(World& w, uint8_t p, uint32_t n);

}  // namespace zun
