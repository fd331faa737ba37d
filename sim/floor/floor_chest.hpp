#pragma once
// Whether a floor has a cursed chest, and where: the middle of a plain room of at least 5 x 5 tiles.
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/core/fixed.hpp"

namespace zun {

struct Room;

bool chest_room_ok(const Room& room);

// From the floor key K and the rooms with their final roles.
std::optional<Vec2> roll_floor_chest(uint64_t key, uint32_t floor, const std::vector<Room>& rooms,
                                     bool shrine_floor);

}  // namespace zun
