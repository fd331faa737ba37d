#pragma once
// PLACEHOLDERS for operations of teammates' modules that have not landed yet. Each does the least the
// world needs to build and step; swap each call for the real one as soon as it is merged.
#include <cstdint>
#include <span>

#include "sim/core/rng.hpp"
#include "sim/flow/flow_field.hpp"
#include "sim/flow/tile_grid.hpp"
#include "sim/mobs/mob_table.hpp"
#include "sim/floor/floor_gen.hpp"

namespace zun {
struct World;
struct TileXY;
}

namespace zun::pending {

void refresh_build(World& w, uint8_t p);
void grant_level_boons(World& w, uint8_t p);

}  // namespace zun::pending
