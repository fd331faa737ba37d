/*
 * Scatters wall blocks over an all-floor grid by rejection: each try draws a size and a corner,
 * and corners near the middle are refused.
 */
#include "sim/floor/open_field.hpp"

namespace zun {

namespace {
// A range draw whose bound may come out negative on a tiny map: such a bound draws 0.
uint32_t span_of(int32_t n) { return n > 0 ? static_cast<uint32_t>(n) : 0u; }
int32_t abs32(int32_t v) { return v < 0 ? -v : v; }
}  // namespace

TileGrid open_field_grid(int32_t w, int32_t h, uint64_t n, Rng& stream) {
  TileGrid g = TileGrid::filled(w, h, kTileFloor);
  // Twenty tries per block end the loop on maps too small to accept any; the limit saturates so
  // that n * 20 cannot overflow.
  const uint64_t max_tries = n > UINT64_MAX / 20 ? UINT64_MAX : n * 20;
  uint64_t tries = 0;
  for (uint64_t placed = 0; placed < n && tries < max_tries;) {
    ++tries;
    const uint64_t a = stream.next_u64();
    const uint64_t b = stream.next_u64();
    const uint64_t c = stream.next_u64();
    const uint64_t d = stream.next_u64();
    const int32_t bw = 2 + static_cast<int32_t>(range_of(a, 3));
    const int32_t bh = 2 + static_cast<int32_t>(range_of(b, 3));
    const int32_t x = 2 + static_cast<int32_t>(range_of(c, span_of(w - bw - 4)));
    const int32_t y = 2 + static_cast<int32_t>(range_of(d, span_of(h - bh - 4)));
    // Only the low corner is tested: a block 4 wide starting 14 before the middle reaches 11
    // before it.
    if (abs32(x - w / 2) <= 13 && abs32(y - h / 2) <= 13) continue;
    for (int32_t yy = y; yy < y + bh; ++yy)
      for (int32_t xx = x; xx < x + bw; ++xx)
        if (g.in_bounds(xx, yy)) g.tiles[g.index(xx, yy)] = kTileWall;
    ++placed;
  }
  return g;
}

}  // namespace zun
