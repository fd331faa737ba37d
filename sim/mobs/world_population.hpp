#pragma once
// Mob spawning and population on the world: its table, its stream, its players and its floor.
#include <cstdint>
#include <span>

#include "sim/mobs/population.hpp"
#include "sim/world/world.hpp"

namespace zun {

void spawn_mob(World& w, uint32_t slot, int32_t x, int32_t y, uint8_t kind, uint32_t level);
uint8_t roll_mob_kind(World& w);
// Resets every row and fills the floor's spawn list, scaled for the present players and the floor modifier.
void load_floor_mobs(World& w, std::span<const MobSpawn> spawns);
// The open-field respawn pass of the tick; does nothing outside an open-field world.
void respawn_pass(World& w);
// Phase 25: respawns of an open-field world.
void phase_respawn(World& w);
uint32_t present_player_count(const World& w);

}  // namespace zun
