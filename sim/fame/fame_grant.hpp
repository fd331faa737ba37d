#pragma once
// Fame grants on the World: the only way fame rises during play.
#include <cstdint>

#include "sim/world/world.hpp"

namespace zun {

// What one grant did.
struct FameGrant {
  bool applied = false;       // points and the gain event were written
  bool rank_changed = false;  // a rank event was pushed; the player's build needs its refresh
};

// The grant without the build refresh: nothing for p >= 6, an amount of 0 or an absent player; else the
// points rise (saturating, capped), the fame-gain event is pushed and, on a rank change, the rank event.
FameGrant apply_fame_grant(World& w, uint8_t p, uint32_t amount, uint8_t reason);

// The whole grant: `apply_fame_grant`, then the build refresh of p when the rank changed.
void grant_fame(World& w, uint8_t p, uint32_t amount, uint8_t reason);

}  // namespace zun
