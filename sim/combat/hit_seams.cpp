#include "sim/combat/hit_seams.hpp"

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
  const MobTable& t = w.mobs;
  const int64_t reach = static_cast<int64_t>(r) * kUnitsPerPixel;
  const int64_t limit = reach * reach;
  std::optional<size_t> best;
  int64_t best_d2 = 0;
  for (size_t i = 0; i < t.len(); ++i) {
    if (t.alive[i] == 0) continue;
    const int64_t dx = static_cast<int64_t>(t.x[i]) - x;
    const int64_t dy = static_cast<int64_t>(t.y[i]) - y;
    const int64_t d2 = dx * dx + dy * dy;
    if (d2 > limit || (best && d2 >= best_d2)) continue;  // rows ascend: an equal distance keeps the lower
    if (!w.grid.line_clear(x, y, t.x[i], t.y[i])) continue;
    best = i;
    best_d2 = d2;
  }
  return best;
}

void seam_add_skeleton_zone(World&, uint8_t, int32_t, int32_t, int32_t) {}

}  // namespace zun
