#pragma once
// The player step: dodge, Charge dash, stick movement with wall sliding, and the skill buttons. It reads
// only the tile grid besides the one slot it is handed, so client prediction can run it on a copy.
#include <cstdint>

#include "sim/core/fixed.hpp"
#include "sim/core/input.hpp"
#include "sim/flow/tile_grid.hpp"
#include "sim/player/attack.hpp"
#include "sim/stats/derived.hpp"
#include "sim/world/world.hpp"

namespace zun {

inline constexpr uint8_t kDodgeTicks = 6;
inline constexpr int32_t kDodgeStepPx = 13;
inline constexpr uint8_t kDodgeUntouchable = 8;
inline constexpr uint8_t kMaxDodgeCharges = 2;
inline constexpr uint8_t kDashTicks = 6;
inline constexpr int32_t kDashStepPx = 20;
inline constexpr uint8_t kPressBufferTicks = 6;
inline constexpr int32_t kFullResource = 10000;
// The player's margin from the map's edge, in units.
inline constexpr int32_t kEdgeMargin = 256;

// Moves (x, y) by (dx, dy) with wall sliding: the whole move, else its x part onto a free cell, else its
// y part onto a non-wall cell, else no move. A grid without cells is fatal.
Vec2 slide_move(const TileGrid& grid, int32_t x, int32_t y, int32_t dx, int32_t dy);

// End point of a dash or teleport along a 256-vector: walking in 4 px steps over free cells, or jumping
// straight there clamped to the map, walls ignored. While an echo is replayed (echo_power non-zero) a jump
// stays at the start.
Vec2 dash_target(const TileGrid& grid, int32_t echo_power, int32_t x, int32_t y, int32_t dir_x, int32_t dir_y,
                 int32_t distance_px, bool walk);
Vec2 dash_target(const World& w, int32_t x, int32_t y, int32_t dir_x, int32_t dir_y, int32_t distance_px,
                 bool walk);

// Refills and spends dodge charges; true when a dodge starts this tick.
bool update_dodge(PlayerSlot& s, const PlayerInput& input, uint16_t pressed, int32_t refill_ticks);

// The skill-button step of a slot with a class: countdowns, resource regeneration, the press buffer,
// costs and cooldowns, and the instant self-effects. Sets cast_mask for the cast phase.
void skill_buttons(PlayerSlot& s, const TileGrid& grid, uint16_t pressed, const DerivedStats& stats);

// One tick of a present, standing player. Writes only the slot (never prev_x, prev_y, hp, xp or gold).
AttackIntent step_player(PlayerSlot& s, const TileGrid& grid, const PlayerInput& input, uint16_t pressed,
                         const DerivedStats& stats);

// Phase 6, after the previous positions are taken: step_player for each standing player, then the
// relic's dodge shock.
void phase_step_players(World& w, const TickInput& input);

}  // namespace zun
