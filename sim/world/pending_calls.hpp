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

// The map pieces of a dungeon floor: grid, spawn, exit and portal tiles, floor information.
struct FloorMap {
  TileGrid grid;
  int32_t spawn_x = 0, spawn_y = 0;
  int32_t exit_x = -1, exit_y = -1;
  int32_t portal_x = -1, portal_y = -1;
  FloorInfo info{};
};
FloorMap floor_map(uint64_t seed, uint32_t floor, uint64_t mob_rows);
void refresh_build(World& w, uint8_t p);
void grant_level_boons(World& w, uint8_t p);
void refresh_gear_stats(World& w, uint8_t p);
void auto_equip(World& w, uint8_t p, bool from_bag);

}  // namespace zun::pending
