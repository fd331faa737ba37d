#pragma once
// The map of a floor: one byte per 16-pixel tile, row-major. 0 is floor, anything else blocks.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zun {

inline constexpr uint8_t kTileFloor = 0;
inline constexpr uint8_t kTileWall = 1;

struct TileGrid {
  std::vector<uint8_t> tiles;  // width * height bytes, row-major
  int32_t width = 0;
  int32_t height = 0;

  // A grid of w x h tiles all holding `fill`.
  static TileGrid filled(int32_t w, int32_t h, uint8_t fill);

  constexpr bool in_bounds(int32_t tx, int32_t ty) const {
    return tx >= 0 && ty >= 0 && tx < width && ty < height;
  }
  std::size_t index(int32_t tx, int32_t ty) const {
    return static_cast<std::size_t>(tx) + static_cast<std::size_t>(ty) * static_cast<std::size_t>(width);
  }
  // The byte of a tile; 1 (wall) outside the rectangle.
  uint8_t tile(int32_t tx, int32_t ty) const { return in_bounds(tx, ty) ? tiles[index(tx, ty)] : kTileWall; }

  // The tile byte under a unit position (tile coordinates truncate toward zero); 1 outside.
  uint8_t tile_at(int32_t x, int32_t y) const;
  // True when no half-tile sample strictly between the two unit positions falls outside or on a wall.
  bool line_clear(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
  // Four-neighbour step counts from one floor tile; -1 unreached (all -1 from a wall or outside).
  std::vector<int32_t> distance_field(int32_t tx, int32_t ty) const;

  friend bool operator==(const TileGrid&, const TileGrid&) = default;
};

// A distance field read at a tile: 0 outside, on a non-floor tile, or where unreached.
uint32_t flow_distance_at(const std::vector<int32_t>& dist, const TileGrid& grid, int32_t tx, int32_t ty);

}  // namespace zun
