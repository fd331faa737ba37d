// The glyph board: its change counter, the board to draw, and the actions that select, place, take and swap.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

int64_t glyph_version(const Horde&) {
  // Seam: empty until this view is built.
  return -1;
}

zx::Dictionary glyph_board(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

void glyph_select(Horde&, int64_t, int64_t) {
  // Seam: empty until this view is built.
}

void glyph_place(Horde&, int64_t) {
  // Seam: empty until this view is built.
}

void debug_starter_glyphs(Horde&) {
  // Seam: empty until this view is built.
}

void glyph_swap_keys(Horde&, int64_t, int64_t) {
  // Seam: empty until this view is built.
}

void glyph_take(Horde&, int64_t) {
  // Seam: empty until this view is built.
}

}  // namespace

void register_glyph_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("glyph_version"), &glyph_version);
  zx::ClassDB::bind_method(zx::D_METHOD("glyph_board"), &glyph_board);
  zx::ClassDB::bind_method(zx::D_METHOD("glyph_select", "idx", "rot"), &glyph_select);
  zx::ClassDB::bind_method(zx::D_METHOD("glyph_place", "cell"), &glyph_place);
  zx::ClassDB::bind_method(zx::D_METHOD("debug_starter_glyphs"), &debug_starter_glyphs);
  zx::ClassDB::bind_method(zx::D_METHOD("glyph_swap_keys", "a", "b"), &glyph_swap_keys);
  zx::ClassDB::bind_method(zx::D_METHOD("glyph_take", "cell"), &glyph_take);
}

}  // namespace zun
