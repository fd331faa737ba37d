#include "sim/combat/combat_seams.hpp"

#include "sim/world/world.hpp"

namespace zun {

// PLACEHOLDER: counts the hit on a wall that is not yet open; opening and its rewards belong to secrets.
__attribute__((weak)) void hit_secret(World& w, uint32_t s, uint8_t p) {
  if (p < kPlayers && at(w.secret_stages, s) < 3 && w.players[p].present) w.secret_stages[s] += 1;
}

}  // namespace zun
