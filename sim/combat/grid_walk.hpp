#pragma once
// Walks the mob grid's cells around a point: the tiles within `margin` tiles of the point's tile, clamped
// to the map, row by row, and in each cell the grid's slots in stored order (ascending mob row). The rows
// are those filed at the last grid build; callers test `alive` and positions themselves.
#include <algorithm>
#include <cstdint>

#include "sim/core/check.hpp"
#include "sim/core/fixed.hpp"
#include "sim/world/world.hpp"

namespace zun {

template <typename F>
void for_each_grid_mob(const World& w, int32_t x, int32_t y, int32_t margin, F&& f) {
  const int32_t cols = w.grid.width;
  const int32_t rows = w.grid.height;
  const MobGrid& g = w.mob_grid;
  check(g.cell_start.size() == static_cast<size_t>(cols) * static_cast<size_t>(rows) + 1,
        "mob grid does not match the map");
  const int64_t tx = x / kUnitsPerTile;
  const int64_t ty = y / kUnitsPerTile;
  const int64_t tx0 = std::max<int64_t>(tx - margin, 0), tx1 = std::min<int64_t>(tx + margin, cols - 1);
  const int64_t ty0 = std::max<int64_t>(ty - margin, 0), ty1 = std::min<int64_t>(ty + margin, rows - 1);
  if (tx0 > tx1) return;
  for (int64_t r = ty0; r <= ty1; ++r) {
    const size_t base = static_cast<size_t>(r) * static_cast<size_t>(cols);
    // The cells of one tile row are consecutive, so their slots form one run.
    const uint32_t s0 = g.cell_start[base + static_cast<size_t>(tx0)];
    const uint32_t s1 = g.cell_start[base + static_cast<size_t>(tx1) + 1];
    for (uint32_t s = s0; s < s1; ++s) f(at(g.slot_mob, s));
  }
}

// Boss kinds (the three floor bosses) are never knocked back and have wider bodies.
constexpr bool is_boss_kind(uint8_t kind) { return kind >= 10 && kind <= 12; }

}  // namespace zun
