#pragma once
// Boon offers and level milestones on the world.
#include <cstdint>

namespace zun {

struct World;

// Rolls player p's offer (p below 6, else fatal).
void roll_boon_offer(World& w, uint8_t p);
// Turns reached level milestones into offers and banked picks for every present player not out; nothing
// happens in the town or an open-field world.
void grant_level_boons(World& w);

}  // namespace zun
