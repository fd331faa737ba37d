#pragma once
// Small helpers the weapon, projectile and reaction code share over the mob grid.
#include <cstdint>

#include "sim/mobs/mob_grid.hpp"
#include "sim/world/world.hpp"

namespace zun {

// Visits the grid slots of the tiles within `margin` tiles of (x, y)'s tile, clamped to the map, row by
// row and each cell in stored order (the rows filed at the last build; callers test `alive` themselves).
template <typename F>
void for_each_grid_mob(const World& w, int32_t x, int32_t y, int32_t margin, F&& f) {
  // The grid's window spans r / 16 + 1 tiles for a radius of r px.
  for_each_window_slot(w.mob_grid, x, y, 16 * (margin - 1), f);
}

// The three floor bosses are never knocked back and have wider bodies.
constexpr bool is_boss_kind(uint8_t kind) { return kind >= 10 && kind <= 12; }

}  // namespace zun
