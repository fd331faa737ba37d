#pragma once
// PLACEHOLDERS for operations of teammates' modules that floor flow calls but that have not landed yet.
// Each does the least the floor flow needs; swap each call for the real one as soon as it is merged.
#include <cstdint>
#include <vector>

#include "sim/floor/floor_gen.hpp"
#include "sim/mobs/mob_table.hpp"

namespace zun {
struct World;
}

namespace zun::portal_seam {

// Minions regrouped at their owners after a floor change (zones).
void regroup_minions(World& w);

}  // namespace zun::portal_seam
