#pragma once
// Filling mob rows: one mob, a whole floor from its spawn list, a random kind, and the open-field respawns.
// Each takes its draws from the world's stream in a fixed order and count.
#include <cstdint>
#include <span>
#include <vector>

#include "sim/core/fixed.hpp"
#include "sim/core/rng.hpp"
#include "sim/flow/tile_grid.hpp"
#include "sim/mobs/mob_table.hpp"

namespace zun {

inline constexpr uint8_t kModifierBrittleHorde = 3;
inline constexpr uint32_t kRespawnDelayTicks = 20;

// Writes one asleep mob of `kind` with the hit points of `level` into row `slot`; one draw (its side step).
void spawn_mob(MobTable& mobs, Rng& rng, uint32_t slot, int32_t x, int32_t y, uint8_t kind, uint32_t level);

// A kind by the town-level spawn weights; exactly one draw.
uint8_t roll_mob_kind(Rng& rng);

// Percent applied to a floor's spawn hit points: the party health factor, cut to 65 % under Brittle Horde.
int32_t floor_mob_hp_scale(uint32_t present_players, uint8_t modifier);

// Clears every row and fills rows 0.. from the spawn list (cut to the table), hit points party-scaled.
void load_floor_mobs(MobTable& mobs, std::span<const MobSpawn> spawns, uint32_t present_players, uint8_t modifier);

// One respawn pass of an open-field world: dead rows whose time has come reappear, awake, 380..560 px
// from a present player (positions in slot order, downed players included). Draws even on failed tries.
void respawn_mobs(MobTable& mobs, Rng& rng, const TileGrid& grid, uint32_t tick, std::span<const Vec2> present);

// The kinds lo..hi (inclusive) that quests may ask for at `level`; a kind of 13 or more is fatal.
std::vector<uint8_t> quest_target_mob_kinds(int64_t level, uint32_t lo, uint32_t hi);

}  // namespace zun
