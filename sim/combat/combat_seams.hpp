#pragma once
// SEAMS: operations of modules that have not landed yet, called by weapons and projectiles at their
// places. The bodies in combat_seams.cpp are weak placeholders that do the least these modules need, so
// the owner's real definition wins at link time; delete each as its owner lands and include its header.
#include <cstdint>

namespace zun {

struct World;

// SEAM (secrets): one hit on secret wall s by player p.
void hit_secret(World& w, uint32_t s, uint8_t p);

}  // namespace zun
