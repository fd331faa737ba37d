#pragma once
// Small list builders over rooms and floor tiles. Each keeps the order of its input; an index range
// [begin, end) past the list is a fatal invariant violation.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/flow/tile_grid.hpp"

namespace zun {

struct Room;

// Indices in [begin, end) of the plain rooms.
std::vector<uint32_t> plain_rooms(std::span<const Room> rooms, size_t begin, size_t end);
// Indices in [begin, end) of the plain rooms wider and taller than 4 tiles (floor events).
std::vector<uint32_t> event_rooms(std::span<const Room> rooms, size_t begin, size_t end);
// Tile indices in [begin, end) of floor tiles whose wall distance is above 2 (cave room candidates).
std::vector<uint32_t> deep_floor_tiles(const TileGrid& grid, std::span<const int32_t> wall_dist, size_t begin,
                                       size_t end);

struct CavePick {
  int32_t x = 0;
  int32_t y = 0;
  int32_t r = 0;  // wall distance of the pick
};
// A plain square room per pick, centred on it, of side 2 * min(r, 5) + 1.
std::vector<Room> square_rooms(std::span<const CavePick> picks);

}  // namespace zun
