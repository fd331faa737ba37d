/*
 * Picks where a floor hides its secret chambers. A scan collects wall tiles with room floor on one
 * side and enough solid rock on the other, then picks are drawn one at a time from those far
 * enough from the spawn tile and from earlier picks. No generator state is carried: each random
 * value is mixed from a hash of key and floor plus a numbered offset. The grid is only read, not
 * carved.
 */
#include <algorithm>
#include <cstdlib>

#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"
#include "sim/floor/floor_gen.hpp"
#include "sim/floor/secret_wall.hpp"

#include "sim/core/check.hpp"

namespace zun {

namespace {

constexpr uint64_t kSecretPlaceTag = purpose_tag("secret placement");

// Directions from the room through the wall, in the order they are tried.
constexpr int32_t kTryDirs[4][2] = {{0, -1}, {1, 0}, {-1, 0}, {0, 1}};

// At least two tiles inside the grid on both axes.
bool deep_inside(const TileGrid& g, int64_t x, int64_t y) {
  return x >= 2 && y >= 2 && x < static_cast<int64_t>(g.width) - 2 && y < static_cast<int64_t>(g.height) - 2;
}

bool deep_wall(const TileGrid& g, int64_t x, int64_t y) {
  return deep_inside(g, x, y) &&
         g.tile(static_cast<int32_t>(x), static_cast<int32_t>(y)) == kTileWall;
}

bool in_some_room(const std::vector<Room>& rooms, int32_t x, int32_t y) {
  for (const Room& r : rooms)
    if (x >= r.x && static_cast<int64_t>(x) < static_cast<int64_t>(r.x) + r.w && y >= r.y &&
        static_cast<int64_t>(y) < static_cast<int64_t>(r.y) + r.h)
      return true;
  return false;
}

int64_t chebyshev(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  return std::max(std::llabs(ax - bx), std::llabs(ay - by));
}

}  // namespace

std::vector<SecretWall> secret_candidates(const TileGrid& grid, const std::vector<Room>& rooms) {
  std::vector<SecretWall> out;
  if (rooms.empty()) return out;
  for (int32_t y = 2; y < grid.height - 2; ++y)
    for (int32_t x = 2; x < grid.width - 2; ++x) {
      if (grid.tile(x, y) != kTileWall) continue;
      for (const auto& d : kTryDirs) {
        const int32_t dx = d[0], dy = d[1];
        // The room side: a free tile of some room.
        const int32_t rx = x - dx, ry = y - dy;
        if (!grid.in_bounds(rx, ry) || grid.tile(rx, ry) != kTileFloor || !in_some_room(rooms, rx, ry)) continue;
        // The wall's two flanks, then the 5 x 5 block of solid rock behind it.
        if (!deep_wall(grid, x + dy, y + dx) || !deep_wall(grid, x - dy, y - dx)) continue;
        bool solid = true;
        // k runs from the wall's own row to four steps in and j two tiles to each side, so the 3 x
        // 3 chamber keeps a one-tile shell of rock. As this makes the wall's three other
        // neighbours solid, at most one direction can pass for a wall tile.
        for (int32_t k = 0; k <= 4 && solid; ++k)
          for (int32_t j = -2; j <= 2 && solid; ++j)
            solid = deep_wall(grid, x + k * dx + j * dy, y + k * dy + j * dx);
        if (!solid) continue;
        // The chamber: bounding box of the near corner, the far corner and the other near corner.
        const int32_t xs[3] = {x + dx, x + 3 * dx + dy, x + dx - dy};
        const int32_t ys[3] = {y + dy, y + 3 * dy + dx, y + dy - dx};
        // Taking min and max lets one formula serve all four directions. For a wall at (10, 10)
        // and direction (0, -1), xs is {10, 9, 11} and ys is {9, 7, 9}, giving a 3 x 3 box whose
        // top left tile is (9, 7).
        const int32_t x0 = *std::min_element(xs, xs + 3), x1 = *std::max_element(xs, xs + 3);
        const int32_t y0 = *std::min_element(ys, ys + 3), y1 = *std::max_element(ys, ys + 3);
        out.push_back(SecretWall{x0, y0, x1 - x0 + 1, y1 - y0 + 1, x, y, dx, dy});
      }
    }
  return out;
}

bool secret_spot_ok(const SecretWall& c, int32_t start_x, int32_t start_y, std::span<const SecretWall> chosen) {
  if (chebyshev(c.wall_x, c.wall_y, start_x, start_y) < kSecretStartSpacing) return false;
  for (const SecretWall& s : chosen)
    if (chebyshev(c.wall_x, c.wall_y, s.wall_x, s.wall_y) < kSecretSpacing) return false;
  return true;
}

std::vector<size_t> allowed_secret_spots(std::span<const SecretWall> candidates, size_t lo, size_t hi,
                                         int32_t start_x, int32_t start_y, std::span<const SecretWall> chosen) {
  check(lo <= hi && hi <= candidates.size(), "secret candidate range out of bounds");
  std::vector<size_t> out;
  for (size_t i = lo; i < hi; ++i)
    if (secret_spot_ok(candidates[i], start_x, start_y, chosen)) out.push_back(i);
  return out;
}

std::vector<SecretWall> generate_secrets(uint64_t key, uint32_t floor, const TileGrid& grid,
                                         const std::vector<Room>& rooms, int32_t start_x, int32_t start_y,
                                         bool shrine_floor) {
  std::vector<SecretWall> chosen;
  if (shrine_floor || floor % 25 == 0) return chosen;
  const uint64_t h = fold(keyed(key, kSecretPlaceTag), floor);
  if (high32(mix(h + kGamma)) > 0xA6666666u) return chosen;  // 35 % of floors hide nothing

  size_t count = 1;
  uint64_t base = h + 2 * kGamma;
  // The shift leaves 31 bits, and the limit is 35 % of that range. Such floors aim for two
  // secrets, or for three in 15 % of these cases.
  if ((mix(h + 2 * kGamma) >> 33) <= 0x2CCCCCCCu) {
    count = 2 + (high32(mix(h + 3 * kGamma)) < 0x26666667u ? 1 : 0);
    // Offset 3 has been spent on the count, so the picks start at offset 4 here instead of 3 and
    // no draw serves twice.
    base = h + 3 * kGamma;
  }

  const std::vector<SecretWall> cand = secret_candidates(grid, rooms);
  for (uint64_t k = 1; chosen.size() < count; ++k) {
    // Rebuilt for each pick because a pick rules out its surroundings, and itself at distance 0.
    // When nothing is left, the floor ends up with fewer secrets than count.
    const std::vector<size_t> allowed = allowed_secret_spots(cand, 0, cand.size(), start_x, start_y, chosen);
    if (allowed.empty()) break;
    const uint32_t n = static_cast<uint32_t>(allowed.size());
    chosen.push_back(cand[allowed[range_of(mix(base + k * kGamma), n)]]);
  }
  return chosen;
}

}  // namespace zun
