/*
 * Filters rooms and tiles by a condition, and turns cave picks into square rooms. Returned indices
 * count from the start of the whole list, not from begin.
 */
#include "sim/floor/floor_lists.hpp"

#include <algorithm>

#include "sim/core/check.hpp"
#include "sim/floor/floor_gen.hpp"

namespace zun {

namespace {

void check_range(size_t begin, size_t end, size_t size) {
  // An empty range is valid, even at the very end of the list.
  check(begin <= end && end <= size, "index range past the list");
}

template <typename Keep>
std::vector<uint32_t> room_indices(std::span<const Room> rooms, size_t begin, size_t end, Keep keep) {
  check_range(begin, end, rooms.size());
  std::vector<uint32_t> out;
  for (size_t i = begin; i < end; ++i)
    if (keep(rooms[i])) out.push_back(static_cast<uint32_t>(i));
  return out;
}

}  // namespace

std::vector<uint32_t> plain_rooms(std::span<const Room> rooms, size_t begin, size_t end) {
  return room_indices(rooms, begin, end, [](const Room& r) { return r.role == ROOM_PLAIN; });
}

std::vector<uint32_t> event_rooms(std::span<const Room> rooms, size_t begin, size_t end) {
  return room_indices(rooms, begin, end, [](const Room& r) { return r.role == ROOM_PLAIN && r.w > 4 && r.h > 4; });
}

std::vector<uint32_t> deep_floor_tiles(const TileGrid& grid, std::span<const int32_t> wall_dist, size_t begin,
                                       size_t end) {
  // Both arrays are read at the same index, so the shorter one limits the range.
  check_range(begin, end, std::min(grid.tiles.size(), wall_dist.size()));
  std::vector<uint32_t> out;
  for (size_t i = begin; i < end; ++i)
    if (grid.tiles[i] == kTileFloor && wall_dist[i] > 2) out.push_back(static_cast<uint32_t>(i));
  return out;
}

std::vector<Room> square_rooms(std::span<const CavePick> picks) {
  std::vector<Room> out;
  out.reserve(picks.size());
  for (const CavePick& p : picks) {
    // The cap keeps the side at 11 or less; r = 3 gives 7. The odd side makes Room::centre()
    // return the pick itself: x - 3 + 7 / 2 = x.
    const int32_t m = std::min(p.r, 5);
    out.push_back(Room{p.x - m, p.y - m, 2 * m + 1, 2 * m + 1, ROOM_PLAIN});
  }
  return out;
}

}  // namespace zun
