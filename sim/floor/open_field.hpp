#pragma once
// The open-field map: an empty rectangle with small wall blocks scattered away from its centre.
#include <cstdint>

#include "sim/core/rng.hpp"
#include "sim/flow/tile_grid.hpp"

namespace zun {

// w x h floor tiles with up to n blocks of 2..4 x 2..4 walls, drawn from `stream`, which is left at the
// state after the last try so the world's stream continues from there.
TileGrid open_field_grid(int32_t w, int32_t h, uint64_t n, Rng& stream);

}  // namespace zun
