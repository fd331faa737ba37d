#pragma once
// The calls hit and kill resolution make into the elements and zone modules, kept narrow so that tests can
// drive a reaction through a hook.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/combat/hit.hpp"

namespace zun {

struct World;

// The marks and reactions of a hit on living mob m with running damage a (exposed and doubled bonuses,
// marking, the reaction and its recursive hits), from the elements module; a test hook, when set, runs
// instead. Returns the running damage after them.
int32_t hit_marks_and_reactions(World& w, size_t m, int32_t a, HitSource source);

// Test hook of the reaction seam; nullptr (the default) leaves the damage as it is.
using ReactionHook = int32_t (*)(World& w, size_t m, int32_t a, HitSource source);
void set_reaction_hook(ReactionHook hook);

// The nearest living mob within r px of (x, y) with a clear line to it, ties to the lower row (the zone
// module's grid search).
std::optional<size_t> seam_nearest_mob(const World& w, int32_t x, int32_t y, uint32_t r);

// One extra skeleton of player p at (x, y) with the given damage (the zone module's).
void seam_add_skeleton_zone(World& w, uint8_t p, int32_t x, int32_t y, int32_t damage);

}  // namespace zun
