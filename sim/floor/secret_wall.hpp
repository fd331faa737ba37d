#pragma once
// The secret walls of a floor and the placement hook the floor generator calls. The placement itself
// belongs to the secrets module; until it lands the hook places none.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/flow/tile_grid.hpp"

namespace zun {

struct Room;

// A wall tile next to a room with a hidden 3 x 3 chamber behind it (all in tiles).
struct SecretWall {
  int32_t room_x = 0;
  int32_t room_y = 0;
  int32_t room_w = 0;
  int32_t room_h = 0;
  int32_t wall_x = 0;
  int32_t wall_y = 0;
  int32_t dir_x = 0;  // unit step from the room through the wall into the chamber
  int32_t dir_y = 0;
  friend constexpr bool operator==(const SecretWall&, const SecretWall&) = default;
};

inline constexpr size_t kMaxSecrets = 4;

// The floor's secrets, from the floor key K and the finished layout (rooms with their roles).
std::vector<SecretWall> generate_secrets(uint64_t key, uint32_t floor, const TileGrid& grid,
                                         const std::vector<Room>& rooms, int32_t start_x, int32_t start_y,
                                         bool shrine_floor);

}  // namespace zun
