#pragma once
// Spatial index of the living mobs, one cell per tile, rebuilt every tick.
#include <cstdint>
#include <vector>

namespace zun {

struct MobGrid {
  std::vector<uint32_t> cell_start;  // C + 1 entries: slots of cell c are cell_start[c] .. cell_start[c+1]-1
  std::vector<uint32_t> slot_mob;    // N: mob row of each grid slot
  std::vector<int32_t> slot_x;       // N: its position at the build
  std::vector<int32_t> slot_y;
  std::vector<uint32_t> mob_cell;    // N: cell of each row at the last build
  std::vector<uint32_t> cursor;      // C + 1: scratch while filling

  // Sized once for a map of `cells` cells and `rows` mob rows, so the per-tick build never allocates.
  static MobGrid sized(uint64_t cells, uint64_t rows) {
    MobGrid g;
    g.cell_start.assign(cells + 1, 0);
    g.cursor.assign(cells + 1, 0);
    g.slot_mob.assign(rows, 0);
    g.slot_x.assign(rows, 0);
    g.slot_y.assign(rows, 0);
    g.mob_cell.assign(rows, 0);
    return g;
  }
  friend bool operator==(const MobGrid&, const MobGrid&) = default;
};

}  // namespace zun
