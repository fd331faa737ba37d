/*
 * Forwards the calls of hit and kill resolution to the elements and zone code. The reaction hook
 * is one global shared by all worlds: once set, it replaces the elements call until it is set back
 * to nullptr.
 */
#include "sim/combat/hit_seams.hpp"

#include <algorithm>

#include "sim/class/zone.hpp"
#include "sim/combat/elements.hpp"

#include "sim/world/world.hpp"

namespace zun {

namespace {
// Set only by tests; the elements module replaces the seam and this hook goes away.
ReactionHook g_reaction_hook = nullptr;
}  // namespace

void set_reaction_hook(ReactionHook hook) { g_reaction_hook = hook; }

int32_t hit_marks_and_reactions(World& w, size_t m, int32_t a, HitSource source) {
  if (g_reaction_hook != nullptr) return g_reaction_hook(w, m, a, source);
  return apply_marks_and_reactions(w, static_cast<uint32_t>(m), a, source);
}

std::optional<size_t> seam_nearest_mob(const World& w, int32_t x, int32_t y, uint32_t r) {
  // The radius is capped before the cast, as a larger unsigned value would turn negative.
  const auto m = nearest_mob_within(w, x, y, static_cast<int32_t>(std::min<uint32_t>(r, INT32_MAX)));
  if (!m) return std::nullopt;
  return static_cast<size_t>(*m);
}

void seam_add_skeleton_zone(World& w, uint8_t p, int32_t x, int32_t y, int32_t damage) {
  add_skeleton_zone(w, p, x, y, damage);
}

}  // namespace zun
