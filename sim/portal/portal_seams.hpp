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

// Floor entry's ground loot: each drop whose present, not-out owner has room goes to the owner's bag,
// then the table is emptied and the gamble stock moves on (the loot module's collect_floor_loot, built
// once the world defines ZUN_WORLD_EMBEDS_LOOT).
void collect_floor_loot(World& w);
// The held floor's ground loot to its present owners: bag, else stash, else gold (the loot module's
// settle_held_loot). Leaves the run loot absent.
void settle_held_loot(World& w);
// Minions regrouped at their owners after a floor change (zones).
void regroup_minions(World& w);
// Secret stages of a freshly rebuilt map applied to its tiles (secrets).
void reopen_secrets(World& w);
// The cursed chest's tick (floor events).
void step_chest(World& w);

}  // namespace zun::portal_seam
