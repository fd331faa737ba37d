#pragma once
// SEAMS: operations of modules that have not landed yet, called by the player module at their places.
// Each body in seams.cpp does the least the player step needs; the owning module replaces it (and the
// body here is then deleted).
#include <cstdint>

#include "sim/core/input.hpp"
#include "sim/player/attack.hpp"
#include "sim/stats/derived.hpp"

namespace zun {

struct World;
struct PlayerSlot;

// SEAM (weapon timing): the attack timing of the player step. Until the weapons module fills it, it only
// takes a non-zero input aim into the slot and never attacks.
AttackIntent update_attack(PlayerSlot& s, const PlayerInput& input, const DerivedStats& stats);

// SEAM (area hits): strikes every mob within radius_px of player p for `damage` as a weapon hit of p.
// Does nothing until the area queries land.
void relic_shock_strike(World& w, uint8_t p, int32_t radius_px, int32_t damage);

}  // namespace zun
