#pragma once
// Downed players: regeneration of standing players, revives (paid in experience or gold, by an ally, or
// by waiting in an open-field world) and giving up the run.
#include <cstdint>

#include "sim/core/fixed.hpp"
#include "sim/world/world.hpp"

namespace zun {

inline constexpr uint32_t kReviveGuardTicks = 60;
inline constexpr int32_t kAllyReviveTicks = 89;  // the counter must pass this
inline constexpr int64_t kAllyReach2 = int64_t{7168} * 7168;  // 28 px, squared units
inline constexpr uint32_t kOpenFieldReviveTicks = 150;

// Experience a revive in place costs p: 30 % of the span of p's level.
uint32_t revive_here_cost(const World& w, uint8_t p);
// Whether p's experience inside its level covers that cost (the level never drops).
bool can_revive_here(const World& w, uint8_t p);
// Gold a revive at the floor's entrance costs: 10 per floor, at least 10.
uint32_t revive_entrance_cost(const World& w);
// Where slot p stands up at the floor's entrance: 12 px from the spawn tile's centre along direction p,
// or the centre when that point's tile is not free.
Vec2 entrance_point(const World& w, uint8_t p);

// Phase 29: downed players.
void phase_downed(World& w);

}  // namespace zun
