/*
 * Sorts living mobs into map tiles and answers area queries from the result: nearest mobs, area
 * damage, chill, afflictions and knock-back. The grid is rebuilt from the mob table in the flow
 * phase. Queries walk the slots of a tile window, then read life and position from the table
 * again, since mobs can die or move after the build, though a moved mob stays filed under its old
 * tile until the next one. Area hits share one candidate stack in the grid, which lets a hit set
 * off another.
 */
#include "sim/mobs/mob_grid.hpp"

#include <algorithm>

#include "sim/core/check.hpp"
#include "sim/core/fixed.hpp"
#include "sim/flow/world_flow.hpp"
#include "sim/mobs/mob_table.hpp"
#include "sim/combat/weapons.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {

// Mobs of this kind and above are not moved by knock_back.
constexpr uint8_t kFirstBossKind = 10;
// Radii beyond any map keep every square inside 64 bits.
constexpr int64_t kMaxRadiusPx = int64_t{1} << 22;

int64_t radius_units2(int64_t r_px) {
  // At the limit the radius is 2^22 px, or 2^30 world units, and its square of 2^60 still fits in
  // a signed 64-bit value.
  const int64_t r = std::clamp<int64_t>(r_px, -kMaxRadiusPx, kMaxRadiusPx) * kUnitsPerPixel;
  return r * r;
}

// Candidates gathered for hit_area are sorted by row; short lists by insertion.
void sort_rows(uint32_t* first, uint32_t* last) {
  if (last - first < 2) return;  // also keeps pointer arithmetic off an empty (null) range
  if (last - first <= 20) {
    for (uint32_t* i = first + 1; i < last; ++i) {
      const uint32_t v = *i;
      uint32_t* j = i;
      for (; j > first && *(j - 1) > v; --j) *j = *(j - 1);
      *j = v;
    }
  } else {
    std::sort(first, last);
  }
}

bool free_tile(const TileGrid& g, int64_t x, int64_t y) {
  const int64_t tx = x / kUnitsPerTile, ty = y / kUnitsPerTile;
  // Tiles off the map count as blocked, and the test has to come before the index is computed.
  if (tx < 0 || ty < 0 || tx >= g.width || ty >= g.height) return false;
  return g.tiles[g.index(static_cast<int32_t>(tx), static_cast<int32_t>(ty))] != kTileWall;
}

}  // namespace

namespace grid_detail {

Window window_of(const MobGrid& g, int32_t x, int32_t y, int32_t r) {
  Window w;
  if (g.columns <= 0 || g.rows <= 0) return w;
  // The added tile makes up for the remainder lost in the division: a radius of 40 gives 2 + 1 =
  // 3, so a query in column 10 covers columns 7 to 13, cut to the map's edges. A window wholly off
  // the map returns as its default.
  const int64_t m = std::clamp<int64_t>(r, -kMaxRadiusPx, kMaxRadiusPx) / 16 + 1;
  const int64_t tx = x / kUnitsPerTile, ty = y / kUnitsPerTile;
  const int64_t x0 = std::max<int64_t>(tx - m, 0), x1 = std::min<int64_t>(tx + m, g.columns - 1);
  const int64_t y0 = std::max<int64_t>(ty - m, 0), y1 = std::min<int64_t>(ty + m, g.rows - 1);
  if (x0 > x1 || y0 > y1) return w;
  w.tx0 = static_cast<int32_t>(x0);
  w.tx1 = static_cast<int32_t>(x1);
  w.ty0 = static_cast<int32_t>(y0);
  w.ty1 = static_cast<int32_t>(y1);
  return w;
}

}  // namespace grid_detail

MobGrid MobGrid::sized(uint64_t cells, uint64_t mob_rows) {
  MobGrid g;
  // One entry more than there are cells, so that the slots of cell c run from cell_start[c] up to
  // cell_start[c + 1], even for the last cell.
  g.cell_start.assign(cells + 1, 0);
  g.cursor.assign(cells + 1, 0);
  g.slot_mob.assign(mob_rows + kSlotPad, 0);
  g.slot_x.assign(mob_rows + kSlotPad, 0);
  g.slot_y.assign(mob_rows + kSlotPad, 0);
  g.mob_cell.assign(mob_rows, 0);
  g.next_x.assign(mob_rows, 0);
  g.next_y.assign(mob_rows, 0);
  // A single area hit pushes each mob at most once, so this room is enough for a table of
  // mob_rows; only nested hits can make the stack grow.
  g.area_stack.reserve(mob_rows);
  g.wake_packs.reserve(mob_rows);
  return g;
}

// A counting sort: count the living mobs per cell, turn the counts into start positions, then
// write each mob into its cell's next slot. Dead mobs get no slot.
void MobGrid::rebuild(const MobTable& mobs, int32_t cols, int32_t rws) {
  check(cols > 0 && rws > 0, "mob grid on an empty map");
  const size_t cells = static_cast<size_t>(cols) * static_cast<size_t>(rws);
  const size_t n = mobs.len();
  // Only a new map or a table of another size reaches these; the running tick never does.
  if (cell_start.size() != cells + 1 || cursor.size() != cells + 1) {
    cell_start.assign(cells + 1, 0);
    cursor.assign(cells + 1, 0);
  }
  if (slot_mob.size() != n + kSlotPad || slot_x.size() != n + kSlotPad || slot_y.size() != n + kSlotPad) {
    slot_mob.assign(n + kSlotPad, 0);
    slot_x.assign(n + kSlotPad, 0);
    slot_y.assign(n + kSlotPad, 0);
    mob_cell.assign(n, 0);
  }
  columns = cols;
  rows = rws;

  std::fill(cell_start.begin(), cell_start.end(), 0u);
  for (size_t i = 0; i < n; ++i) {
    if (mobs.alive[i] == 0) continue;
    // A mob outside the map is filed in the nearest border tile, which keeps the cell index in
    // range.
    const int32_t tx = std::clamp(mobs.x[i] / kUnitsPerTile, 0, cols - 1);
    const int32_t ty = std::clamp(mobs.y[i] / kUnitsPerTile, 0, rws - 1);
    const uint32_t c = static_cast<uint32_t>(ty) * static_cast<uint32_t>(cols) + static_cast<uint32_t>(tx);
    mob_cell[i] = c;
    // Counts go one entry up so that the running sum leaves each cell's first slot at its own
    // index. Cells holding 2, 0 and 3 mobs give 0, 2, 0, 3 and then 0, 2, 2, 5.
    cell_start[c + 1] += 1;
  }
  for (size_t c = 1; c <= cells; ++c) cell_start[c] += cell_start[c - 1];
  // The cursors advance as slots are filled, while cell_start must keep the boundaries for the
  // queries. Filling in table order also leaves the rows within a cell ascending.
  std::copy(cell_start.begin(), cell_start.end(), cursor.begin());
  uint32_t far = 0;
  for (size_t i = 0; i < n; ++i) {
    if (mobs.alive[i] == 0) continue;
    const uint32_t s = cursor[mob_cell[i]]++;
    slot_mob[s] = static_cast<uint32_t>(i);
    slot_x[s] = mobs.x[i];
    slot_y[s] = mobs.y[i];
    // Combining the values with OR lets one test of the top bit after the loop speak for both
    // coordinates of every filed mob.
    far |= near_bias(mobs.x[i]) | near_bias(mobs.y[i]);
  }
  slots_near = (far & 0x80000000u) == 0;
}

void build_mob_grid(World& w) { w.mob_grid.rebuild(w.mobs, w.grid.width, w.grid.height); }

void phase_flow_and_mob_grid(World& w) {
  refresh_flow(w);
  build_mob_grid(w);
}

// ---- queries ----

namespace {

// Calls f(row, d2) for every living mob of the window within r px of (x, y), by current position.
template <typename F>
void for_each_candidate(const World& w, int32_t x, int32_t y, int32_t r, F&& f) {
  const int64_t lim = radius_units2(r);
  const MobTable& t = w.mobs;
  for_each_window_slot(w.mob_grid, x, y, r, [&](uint32_t row) {
    if (at(t.alive, row) == 0) return;
    const int64_t d2 = dist2(t.x[row], t.y[row], x, y);
    if (d2 <= lim) f(row, d2);
  });
}

}  // namespace

void mobs_near_into(const World& w, int32_t x, int32_t y, int32_t r, uint32_t n, bool clear_line,
                    std::span<const uint32_t> exclude, std::vector<uint32_t>& out) {
  out.clear();
  for_each_candidate(w, x, y, r, [&](uint32_t row, int64_t) {
    if (std::find(exclude.begin(), exclude.end(), row) != exclude.end()) return;
    out.push_back(row);
  });
  // Positions do not change during the call, so the key is recomputed instead of stored.
  const MobTable& t = w.mobs;
  // The row number breaks ties in distance, so the order is the same whatever order the cells were
  // visited in.
  std::sort(out.begin(), out.end(), [&](uint32_t a, uint32_t b) {
    const int64_t da = dist2(t.x[a], t.y[a], x, y), db = dist2(t.x[b], t.y[b], x, y);
    return da != db ? da < db : a < b;
  });
  if (!clear_line) {
    if (out.size() > n) out.resize(n);
    return;
  }
  // Filters in place: taken never passes k, so no unread entry is overwritten. Mobs behind walls
  // do not use up the quota; with n = 2 and the nearest one hidden, the second and third are
  // returned if both are in clear view. Line tests stop once n are found.
  size_t taken = 0;
  for (size_t k = 0; k < out.size() && taken < n; ++k) {
    const uint32_t row = out[k];
    if (w.grid.line_clear(x, y, t.x[row], t.y[row])) out[taken++] = row;
  }
  out.resize(taken);
}

std::vector<uint32_t> mobs_near(const World& w, int32_t x, int32_t y, int32_t r, uint32_t n, bool clear_line,
                                std::span<const uint32_t> exclude) {
  std::vector<uint32_t> out;
  mobs_near_into(w, x, y, r, n, clear_line, exclude, out);
  return out;
}

uint32_t hit_area(World& w, int32_t x, int32_t y, int32_t r, int32_t damage, HitSource source) {
  if (source.kind == HitKind::Skill && source.player < kPlayers) {
    const PlayerSlot& s = w.players[source.player];
    for (size_t slot = 0; slot < s.bar.size(); ++slot) {
      if (s.bar[slot] != source.id) continue;
      const int64_t wider = w.classes[source.player].gems[slot][kGemWider];
      // Each step of the gem adds 30 percent to the radius, so 50 px with a value of 2 becomes 80.
      // Only the first bar slot holding the skill counts.
      r = sat_i32(static_cast<int64_t>(r) * (100 + 30 * wider) / 100);
      break;
    }
  }
  // Nested area hits (reactions, chains) stack their candidates above ours and pop them before returning;
  // ours are read by index because the stack may move while it grows.
  std::vector<uint32_t>& stack = w.mob_grid.area_stack;
  const size_t base = stack.size();
  for_each_candidate(w, x, y, r, [&](uint32_t row, int64_t) { stack.push_back(row); });
  const size_t count = stack.size() - base;
  // Sorting by row makes the order of the hits independent of how the mobs lie in the grid.
  sort_rows(stack.data() + base, stack.data() + base + count);
  for (size_t k = 0; k < count; ++k) {
    const uint32_t row = w.mob_grid.area_stack[base + k];
    // An earlier hit of this loop, or one nested in it, may have killed the mob since it was
    // gathered. Such mobs are skipped but still count in the returned number.
    if (w.mobs.alive[row] != 0) hit_mob(w, row, damage, source);
  }
  w.mob_grid.area_stack.resize(base);
  return static_cast<uint32_t>(count);
}

void relic_shock_strike(World& w, uint8_t p, int32_t radius_px, int32_t damage) {
  const PlayerSlot& s = at(w.players, p);
  // Passed as a weapon hit, so hit_area uses the radius as given, without the skill widening.
  hit_area(w, s.x, s.y, radius_px, damage, HitSource{p, HitKind::Weapon, 0});
}

void chill_area(World& w, int32_t x, int32_t y, int32_t r, uint8_t t) {
  MobTable& mobs = w.mobs;
  // Keeps the larger value, so a weaker chill never shortens a stronger one: 30 stays 30 when t is
  // 20.
  for_each_candidate(w, x, y, r, [&](uint32_t row, int64_t) { mobs.chill[row] = std::max(mobs.chill[row], t); });
}

void afflict_area(World& w, int32_t x, int32_t y, int32_t r, uint8_t t, uint8_t player, HitKind kind,
                  uint8_t id) {
  MobTable& mobs = w.mobs;
  // Both kinds of id share one byte: skill 3 is stored as 23, any other source with id 3 as 4. The
  // two ranges stay apart while non-skill ids are below 19.
  const uint8_t source = static_cast<uint8_t>(kind == HitKind::Skill ? 20 + id : 1 + id);
  for_each_candidate(w, x, y, r, [&](uint32_t row, int64_t) {
    // An affliction that lasts as long or longer keeps its owner and source; on a tie the first
    // one stays.
    if (mobs.dot_ticks[row] >= t) return;
    mobs.dot_ticks[row] = t;
    mobs.dot_owner[row] = player;
    mobs.dot_source[row] = source;
  });
}

void knock_back(World& w, int32_t x, int32_t y, int32_t r, int32_t s) {
  MobTable& mobs = w.mobs;
  const TileGrid& g = w.grid;
  check(g.width > 0 && g.height > 0, "knock-back on an empty map");
  // The limits keep a pushed mob 256 units inside the right and lower edges, so its tile index
  // stays on the map.
  const int64_t max_x = static_cast<int64_t>(g.width) * kUnitsPerTile - 256;
  const int64_t max_y = static_cast<int64_t>(g.height) * kUnitsPerTile - 256;
  // Each mob is filed in one slot, so moving it in place never visits it twice.
  for_each_candidate(w, x, y, r, [&](uint32_t row, int64_t d2) {
    const int64_t dx = static_cast<int64_t>(mobs.x[row]) - x, dy = static_cast<int64_t>(mobs.y[row]) - y;
    int64_t px = 0, py = 0;
    // A mob exactly on the centre has no direction to be pushed in and would divide by zero, so
    // its push stays zero. Otherwise an offset of 300 at distance 500 gives 153, and with s = 10 a
    // push of 1530 units.
    if (d2 != 0) {
      const int64_t d = static_cast<int64_t>(isqrt(static_cast<uint64_t>(d2)));
      px = (dx * 256 / d) * s;
      py = (dy * 256 / d) * s;
    }
    if (mobs.kind[row] >= kFirstBossKind) return;
    const int64_t ox = mobs.x[row], oy = mobs.y[row];
    const int64_t nx = std::clamp<int64_t>(ox + px, 256, max_x);
    const int64_t ny = std::clamp<int64_t>(oy + py, 256, max_y);
    // Tries the full push first, then only its x part, then only its y part, so a mob pushed at an
    // angle slides along a wall. If none of these ends on a free tile, it stays where it is.
    if (free_tile(g, nx, ny)) {
      mobs.x[row] = static_cast<int32_t>(nx);
      mobs.y[row] = static_cast<int32_t>(ny);
    } else if (free_tile(g, nx, oy)) {
      mobs.x[row] = static_cast<int32_t>(nx);
    } else if (free_tile(g, ox, ny)) {
      mobs.y[row] = static_cast<int32_t>(ny);
    }
  });
}

}  // namespace zun
