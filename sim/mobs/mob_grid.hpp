#pragma once
// Spatial index of the living mobs, one cell per tile, rebuilt every tick; the area queries and area
// effects on top of it.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/combat/hit.hpp"

namespace zun {

struct World;
struct MobTable;

struct MobGrid {
  // Entries past the N slots of slot_mob, slot_x and slot_y, so a scan may read a whole chunk past the last slot.
  static constexpr size_t kSlotPad = 8;

  std::vector<uint32_t> cell_start;  // C + 1 entries: slots of cell c are cell_start[c] .. cell_start[c+1]-1
  std::vector<uint32_t> slot_mob;    // N + kSlotPad: mob row of each grid slot
  std::vector<int32_t> slot_x;       // N + kSlotPad: its position at the build
  std::vector<int32_t> slot_y;
  std::vector<uint32_t> mob_cell;    // N: cell of each row at the last build
  std::vector<uint32_t> cursor;      // C + 1: scratch while filling
  int32_t columns = 0;               // map size in tiles at the last build
  int32_t rows = 0;
  // Every position filed at the last build lies within +-2^30 units, so the difference of one of them and
  // another such position fits in 32 bits.
  bool slots_near = true;

  // Scratch that lives only inside one call. Kept here so the per-tick paths reuse their storage.
  std::vector<int32_t> next_x;          // N: the mob step's new positions, swapped with the table's
  std::vector<int32_t> next_y;
  std::vector<uint32_t> area_stack;     // candidates of nested area hits, each call above its caller's
  std::vector<uint32_t> wake_packs;     // the wake pass's pack set

  // How many runs of slots the crowd push scanned with each scan (one slot at a time, SSE2, AVX2), among
  // the runs long enough to offer the choice. A record of what ran, for tests: not state, never compared.
  struct ScanTally {
    std::array<uint64_t, 3> runs{};
    friend bool operator==(const ScanTally&, const ScanTally&) { return true; }
  };
  mutable ScanTally scan_tally;

  // Sized once for a map of `cells` cells and `rows` mob rows, so the per-tick build never allocates.
  static MobGrid sized(uint64_t cells, uint64_t mob_rows);

  // Files every living row of `mobs` in the cell of its tile on a map of `cols` x `rws` tiles. Sizes
  // the arrays first when the map or the table changed size since the last build.
  void rebuild(const MobTable& mobs, int32_t cols, int32_t rws);

  friend bool operator==(const MobGrid&, const MobGrid&) = default;
};

// The top bit is clear exactly when v lies within -2^30 .. 2^30 - 1.
constexpr uint32_t near_bias(int32_t v) { return static_cast<uint32_t>(v) + 0x40000000u; }

// The grid step of the tick: rebuild from the world's table and map.
void build_mob_grid(World& w);
// Tick phase 7: the flow-field refresh, then the grid build.
void phase_flow_and_mob_grid(World& w);

// Calls `f(row)` for every grid slot of the cells within m = r / 16 + 1 tiles of (x, y), row by row,
// slots in stored order. The rows are as filed at the last build; callers test `alive` themselves.
template <typename F>
void for_each_window_slot(const MobGrid& g, int32_t x, int32_t y, int32_t r, F&& f);

// The living mobs within r px of (x, y), nearest first (ties by lower row), at most n, skipping the rows
// in `exclude`; with `clear_line` only those the point can see. `out` is cleared and filled; it keeps its
// capacity, so a reused buffer makes the query allocation-free.
void mobs_near_into(const World& w, int32_t x, int32_t y, int32_t r, uint32_t n, bool clear_line,
                    std::span<const uint32_t> exclude, std::vector<uint32_t>& out);
std::vector<uint32_t> mobs_near(const World& w, int32_t x, int32_t y, int32_t r, uint32_t n, bool clear_line,
                                std::span<const uint32_t> exclude = {});

// Hits every living mob within r px (a class skill's radius widened by its Wider gems) in row order;
// returns how many were found, those killed meanwhile included.
uint32_t hit_area(World& w, int32_t x, int32_t y, int32_t r, int32_t damage, HitSource source);
void chill_area(World& w, int32_t x, int32_t y, int32_t r, uint8_t t);
void afflict_area(World& w, int32_t x, int32_t y, int32_t r, uint8_t t, uint8_t player, HitKind kind, uint8_t id);
// Pushes every living non-boss mob within r px s px straight away from (x, y), sliding along walls.
void knock_back(World& w, int32_t x, int32_t y, int32_t r, int32_t s);

// ---- template body ----

namespace grid_detail {
struct Window {
  int32_t tx0 = 0, tx1 = -1, ty0 = 0, ty1 = -1;
};
Window window_of(const MobGrid& g, int32_t x, int32_t y, int32_t r);
}  // namespace grid_detail

template <typename F>
void for_each_window_slot(const MobGrid& g, int32_t x, int32_t y, int32_t r, F&& f) {
  const grid_detail::Window win = grid_detail::window_of(g, x, y, r);
  for (int32_t ty = win.ty0; ty <= win.ty1; ++ty) {
    const size_t row_base = static_cast<size_t>(ty) * static_cast<size_t>(g.columns);
    const uint32_t s0 = g.cell_start[row_base + static_cast<size_t>(win.tx0)];
    const uint32_t s1 = g.cell_start[row_base + static_cast<size_t>(win.tx1) + 1];
    // The cells of one tile row are consecutive, so their slots are one run.
    for (uint32_t s = s0; s < s1; ++s) f(g.slot_mob[s]);
  }
}

}  // namespace zun
