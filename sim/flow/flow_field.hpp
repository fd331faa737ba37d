#pragma once
// Eight-direction breadth-first field from the living players' tiles, which the monsters follow.
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "sim/flow/tile_grid.hpp"

namespace zun {

using TilePos = std::pair<int32_t, int32_t>;

inline constexpr uint16_t kFlowUnreached = 0xFFFF;
inline constexpr uint8_t kFlowNoDir = 0xFF;

struct FlowField {
  std::vector<TilePos> sources;  // the tiles of the last update, in the order given
  std::vector<uint16_t> dist;    // steps to the nearest source; 0xFFFF unreached
  std::vector<uint8_t> dir;      // first step toward the nearest source; 0xFF none
  std::vector<uint32_t> queue;   // every reached tile in the order reached
  std::vector<uint8_t> mask;     // bit d: a step in direction d is allowed from this tile
  std::array<int64_t, 8> offsets{};
  int32_t width = 0;
  int32_t height = 0;
  // Set when the grid changed under the field: the next refresh searches again whatever the players do.
  bool stale = false;

  // An empty field for this grid with its neighbour masks; buffers sized once here and reused.
  static FlowField make(const TileGrid& grid);
  // Recompute dist, dir and queue from the source tiles (in order: equal steps go to the earlier source).
  void update(const TileGrid& grid, std::span<const TilePos> from);
  // Update only when the ordered list differs from the stored sources (or the field is stale); true when
  // it ran.
  bool refresh(const TileGrid& grid, std::span<const TilePos> from);
  // Forget the sources so the next refresh runs; the values stay readable until then.
  void invalidate();
  // Rebuild the masks of the tiles whose steps can depend on tile (tx, ty): it and its eight neighbours.
  void refresh_masks_around(const TileGrid& grid, int32_t tx, int32_t ty);

  friend bool operator==(const FlowField&, const FlowField&) = default;
};

// The mask byte of one tile as the grid stands now (no diagonal through a wall corner).
uint8_t flow_mask_of(const TileGrid& grid, int32_t tx, int32_t ty);

// Change one tile during a floor (a secret opening) and keep the field's masks true to the grid,
// so a live world steers exactly like one whose field was built fresh from the changed grid.
// Also invalidates the field so the next refresh runs the search again.
void set_tile(TileGrid& grid, FlowField& flow, int32_t tx, int32_t ty, uint8_t value);

// The living players' tiles: at most six, in slot order.
struct PlayerTiles {
  std::array<TilePos, 6> tiles{};
  uint8_t count = 0;
  std::span<const TilePos> list() const { return {tiles.data(), count}; }
};

}  // namespace zun
