/*
 * Builds tile maps and answers questions about them: what lies under a position, whether a
 * straight line is open, and how many steps separate tiles. Positions are in fine units and are
 * divided down to tiles, while the distance search works in tiles throughout.
 */
#include "sim/flow/tile_grid.hpp"

#include <algorithm>

#include "sim/core/check.hpp"
#include "sim/core/fixed.hpp"

namespace zun {

TileGrid TileGrid::filled(int32_t w, int32_t h, uint8_t fill) {
  check(w >= 0 && h >= 0, "negative grid size");
  TileGrid g;
  g.width = w;
  g.height = h;
  g.tiles.assign(static_cast<size_t>(w) * static_cast<size_t>(h), fill);
  return g;
}

// A position less than one tile beyond the left or top edge truncates to 0 and reads the border
// tile.
uint8_t TileGrid::tile_at(int32_t x, int32_t y) const { return tile(x / kUnitsPerTile, y / kUnitsPerTile); }

bool TileGrid::line_clear(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
  // 64-bit so that far-apart points cannot overflow; equal to 32-bit arithmetic for any real position.
  const int64_t dx = static_cast<int64_t>(x1) - x0;
  const int64_t dy = static_cast<int64_t>(y1) - y0;
  // The ends are not sampled, and a line shorter than 2048 units on both axes has no samples and
  // counts as clear. With dx = 10000 and dy = 0, n is 4 and the samples fall at 2000, 4000, 6000
  // and 8000.
  const int64_t n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy) >> 11;  // one sample per half tile
  for (int64_t i = 1; i <= n; ++i) {
    const int64_t px = x0 + dx * i / (n + 1);
    const int64_t py = y0 + dy * i / (n + 1);
    const int64_t tx = px / kUnitsPerTile;
    const int64_t ty = py / kUnitsPerTile;
    if (tx < 0 || ty < 0 || tx >= width || ty >= height) return false;
    if (tiles[index(static_cast<int32_t>(tx), static_cast<int32_t>(ty))] == kTileWall) return false;
  }
  return true;
}

std::vector<int32_t> TileGrid::distance_field(int32_t tx, int32_t ty) const {
  std::vector<int32_t> dist(tiles.size(), -1);
  if (!in_bounds(tx, ty) || tiles[index(tx, ty)] != kTileFloor) return dist;
  std::vector<uint32_t> queue;
  queue.reserve(tiles.size());
  dist[index(tx, ty)] = 0;
  queue.push_back(static_cast<uint32_t>(index(tx, ty)));
  static constexpr int32_t kNx[4] = {1, 0, -1, 0};
  static constexpr int32_t kNy[4] = {0, 1, 0, -1};
  for (size_t head = 0; head < queue.size(); ++head) {
    const uint32_t t = queue[head];
    const int32_t x = static_cast<int32_t>(t % static_cast<uint32_t>(width));
    const int32_t y = static_cast<int32_t>(t / static_cast<uint32_t>(width));
    for (int k = 0; k < 4; ++k) {
      const int32_t nx = x + kNx[k];
      const int32_t ny = y + kNy[k];
      if (!in_bounds(nx, ny)) continue;
      const size_t ni = index(nx, ny);
      // -1 doubles as the unvisited mark. Tiles leave the queue in order of distance, so the first
      // value written is the shortest.
      if (tiles[ni] != kTileFloor || dist[ni] != -1) continue;
      dist[ni] = dist[t] + 1;
      queue.push_back(static_cast<uint32_t>(ni));
    }
  }
  return dist;
}

uint32_t flow_distance_at(const std::vector<int32_t>& dist, const TileGrid& grid, int32_t tx, int32_t ty) {
  if (grid.tile(tx, ty) != kTileFloor) return 0;
  const int32_t v = at(dist, grid.index(tx, ty));
  // The start tile also reads 0, so 0 alone does not tell it from an unreached tile.
  return v < 0 ? 0u : static_cast<uint32_t>(v);
}

}  // namespace zun
