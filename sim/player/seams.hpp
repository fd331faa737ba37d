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

}  // namespace zun
