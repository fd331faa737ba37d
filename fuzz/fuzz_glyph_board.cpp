// The glyph board decoder over arbitrary bytes: nothing may crash, whatever decodes can be folded into a
// build, and its byte form decodes back into the same board.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/core/bytes.hpp"
#include "sim/glyphs/glyph_board.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zun;
  ByteReader r(data, size);
  const auto b = GlyphBoard::decode(r);
  if (!b) return 0;
  volatile uint32_t sink = 0;
  for (uint8_t cap = 2; cap <= 5; ++cap) sink = sink + b->bonuses(cap).attributes[0];
  sink = sink + board_skills(*b).skills[0] + board_gem_counts(*b)[0][0] +
         static_cast<uint32_t>(board_skill_paths(*b)[0].socket) + GlyphBoard::connected(b->placed);
  for (const Glyph& g : b->bag) {
    const GlyphFacts f = g.facts();
    for (uint8_t rot = 0; rot < 4; ++rot) sink = sink + b->can_place(f.colour, (g.seed() + rot) % kBoardCells, f, rot);
  }
  for (const PlacedGlyph& p : b->placed) sink = sink + b->links(p.cell) + p.glyph.facts().colour;
  (void)sink;
  std::vector<uint8_t> once;
  b->encode(once);
  ByteReader back(once.data(), once.size());
  const auto again = GlyphBoard::decode(back);
  if (!again || !(*again == *b) || !back.at_end()) __builtin_trap();
  return 0;
}
