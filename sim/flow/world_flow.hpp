#pragma once
// The world's side of the flow field: whom the monsters chase, and keeping the field current.
#include <cstdint>

#include "sim/flow/flow_field.hpp"
#include "sim/world/world.hpp"

namespace zun {

// Present, standing, not hidden players' tiles in slot order.
PlayerTiles living_player_tiles(const World& w);

// The tick's flow refresh: searches again only when the living players' tiles changed (or the grid did).
bool refresh_flow(World& w);

// Changes one tile of the current map during a floor, keeping the flow field true to it.
void set_world_tile(World& w, int32_t tx, int32_t ty, uint8_t value);

}  // namespace zun
