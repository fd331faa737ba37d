#pragma once
// The secret walls of a floor and their placement, which the floor generator calls once every room has
// its role. Opening, rewards and stages live in sim/secrets.
#include <cstddef>
#include <cstdint>
#include <span>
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
inline constexpr size_t kMaxPlacedSecrets = 3;
// Entrances keep this Chebyshev distance from the spawn tile and from each other.
inline constexpr int32_t kSecretStartSpacing = 12;
inline constexpr int32_t kSecretSpacing = 20;

// The floor's secrets, from the floor key K and the finished layout (rooms with their roles).
std::vector<SecretWall> generate_secrets(uint64_t key, uint32_t floor, const TileGrid& grid,
                                         const std::vector<Room>& rooms, int32_t start_x, int32_t start_y,
                                         bool shrine_floor);

// Every wall that could hide a chamber, in scan order (rows from the top, columns from the left, then
// the directions up, right, left, down).
std::vector<SecretWall> secret_candidates(const TileGrid& grid, const std::vector<Room>& rooms);

// The spacing test of a pick: far enough from the spawn tile and from every entrance chosen so far.
bool secret_spot_ok(const SecretWall& candidate, int32_t start_x, int32_t start_y,
                    std::span<const SecretWall> chosen);
// The indices in lo..hi-1 of the candidates that pass the spacing test.
std::vector<size_t> allowed_secret_spots(std::span<const SecretWall> candidates, size_t lo, size_t hi,
                                         int32_t start_x, int32_t start_y, std::span<const SecretWall> chosen);

}  // namespace zun
