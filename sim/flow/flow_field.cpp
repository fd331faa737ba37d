#include "sim/flow/flow_field.hpp"

#include <algorithm>
#include <bit>

#include "sim/core/check.hpp"

namespace zun {

namespace {
constexpr int32_t kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int32_t kStepY[8] = {0, 1, 1, 1, 0, -1, -1, -1};
}  // namespace

uint8_t flow_mask_of(const TileGrid& grid, int32_t tx, int32_t ty) {
  uint8_t m = 0;
  for (int d = 0; d < 8; ++d) {
    const int32_t dx = kStepX[d];
    const int32_t dy = kStepY[d];
    // tile() reads outside as wall, so the bounds test comes with the byte test.
    bool ok = grid.tile(tx + dx, ty + dy) == kTileFloor;
    if (ok && (d & 1)) ok = grid.tile(tx + dx, ty) == kTileFloor && grid.tile(tx, ty + dy) == kTileFloor;
    if (ok) m = static_cast<uint8_t>(m | (1u << d));
  }
  return m;
}

FlowField FlowField::make(const TileGrid& grid) {
  FlowField f;
  const size_t n = grid.tiles.size();
  f.width = grid.width;
  f.height = grid.height;
  f.dist.assign(n, kFlowUnreached);
  f.dir.assign(n, kFlowNoDir);
  f.queue.reserve(n);
  f.sources.reserve(6);
  f.mask.resize(n);
  for (int32_t y = 0; y < grid.height; ++y)
    for (int32_t x = 0; x < grid.width; ++x) f.mask[grid.index(x, y)] = flow_mask_of(grid, x, y);
  const int64_t w = grid.width;
  f.offsets = {1, w + 1, w, w - 1, -1, -w - 1, -w, -w + 1};
  return f;
}

void FlowField::update(const TileGrid& grid, std::span<const TilePos> from) {
  check(grid.width == width && grid.height == height && grid.tiles.size() == mask.size(),
        "flow field built for another grid");
  sources.assign(from.begin(), from.end());
  stale = false;
  std::fill(dist.begin(), dist.end(), kFlowUnreached);
  std::fill(dir.begin(), dir.end(), kFlowNoDir);
  queue.clear();
  queue.reserve(dist.size());  // a no-op once sized; keeps a copied field from growing mid-search
  for (const TilePos& s : from) {
    if (grid.tile(s.first, s.second) != kTileFloor) continue;
    const size_t i = grid.index(s.first, s.second);
    if (dist[i] == 0) continue;
    dist[i] = 0;
    queue.push_back(static_cast<uint32_t>(i));
  }
  // The masks keep every step inside the grid, so the neighbour index needs no further test. The search
  // runs on raw pointers and a local queue end: dir is a byte array, and a byte store may alias
  // anything, so through the vectors every store would send the compiler back for their pointers.
  const size_t seeded = queue.size();
  queue.resize(dist.size());
  uint16_t* const dp = dist.data();
  uint8_t* const rp = dir.data();
  const uint8_t* const mp = mask.data();
  uint32_t* const qp = queue.data();
  const std::array<int64_t, 8> off = offsets;
  size_t tail = seeded;
  auto reach = [&](int64_t n, int f, uint16_t next) {
    if (dp[n] != kFlowUnreached) return;
    dp[n] = next;
    rp[n] = static_cast<uint8_t>(f ^ 4);
    qp[tail++] = static_cast<uint32_t>(n);
  };
  for (size_t head = 0; head < tail; ++head) {
    const int64_t t = qp[head];
    unsigned m = mp[t];
    const uint16_t next = static_cast<uint16_t>(dp[t] + 1);
    if (m == 0xFF) {  // open ground: all eight steps, in direction order
      reach(t + off[0], 0, next);
      reach(t + off[1], 1, next);
      reach(t + off[2], 2, next);
      reach(t + off[3], 3, next);
      reach(t + off[4], 4, next);
      reach(t + off[5], 5, next);
      reach(t + off[6], 6, next);
      reach(t + off[7], 7, next);
      continue;
    }
    while (m != 0) {
      const int f = std::countr_zero(m);
      m &= m - 1;
      reach(t + off[static_cast<size_t>(f)], f, next);
    }
  }
  queue.resize(tail);
}

bool FlowField::refresh(const TileGrid& grid, std::span<const TilePos> from) {
  if (!stale && std::equal(sources.begin(), sources.end(), from.begin(), from.end())) return false;
  update(grid, from);
  return true;
}

void FlowField::invalidate() {
  sources.clear();
  stale = true;
}

void FlowField::refresh_masks_around(const TileGrid& grid, int32_t tx, int32_t ty) {
  check(grid.width == width && grid.height == height && grid.tiles.size() == mask.size(),
        "flow field built for another grid");
  for (int32_t y = ty - 1; y <= ty + 1; ++y)
    for (int32_t x = tx - 1; x <= tx + 1; ++x)
      if (grid.in_bounds(x, y)) mask[grid.index(x, y)] = flow_mask_of(grid, x, y);
}

void set_tile(TileGrid& grid, FlowField& flow, int32_t tx, int32_t ty, uint8_t value) {
  if (!grid.in_bounds(tx, ty)) return;
  grid.tiles[grid.index(tx, ty)] = value;
  flow.refresh_masks_around(grid, tx, ty);
  flow.invalidate();
}

}  // namespace zun
