// Weak PLACEHOLDERS for the seams of combat_seams.hpp: each does the least weapons, projectiles and
// reactions need and is overridden by its owner's real definition. Delete each as its owner lands.
#include "sim/combat/combat_seams.hpp"

#include <algorithm>

#include "sim/combat/elements.hpp"
#include "sim/combat/grid_walk.hpp"
#include "sim/world/world.hpp"

#define ZUN_PLACEHOLDER __attribute__((weak))

namespace zun {

namespace {

template <typename F>
void each_in_radius(World& w, int32_t x, int32_t y, int32_t r, F&& f) {
  const int64_t limit = (int64_t{r} * 256) * (int64_t{r} * 256);
  for_each_grid_mob(w, x, y, r / 16 + 1, [&](uint32_t m) {
    if (w.mobs.alive[m] != 0 && dist2(w.mobs.x[m], w.mobs.y[m], x, y) <= limit) f(m);
  });
}

}  // namespace

// Wakes, runs the marks and reactions, subtracts, books the meter; a kill only clears `alive`.
ZUN_PLACEHOLDER bool hit_mob(World& w, uint32_t m, int32_t amount, HitSource source) {
  check(source.player < kPlayers, "hit source player out of range");
  w.hit_counter += 1;
  if (at(w.mobs.awake, m) == 0) w.mobs.awake[m] = 1;
  int32_t a = amount;
  if (w.mobs.alive[m] != 0) a = apply_marks_and_reactions(w, m, a, source);
  const int32_t h0 = w.mobs.hp[m];
  w.mobs.hp[m] = sat_i32(int64_t{h0} - a);
  at(w.hit_flash, m) = 4;
  uint8_t row = 0;
  switch (source.kind) {
    case HitKind::Weapon: row = 0; break;
    case HitKind::Boon: row = static_cast<uint8_t>(1 + source.id); break;
    case HitKind::Skill: row = static_cast<uint8_t>(20 + source.id); break;
    case HitKind::Reaction: row = static_cast<uint8_t>(71 + source.id); break;
  }
  auto& dealt = at(at(w.meter_dealt, source.player), row);
  dealt = sat_add_u32(dealt, static_cast<uint64_t>(std::max(std::min(h0, a), 0)));
  if (w.mobs.hp[m] > 0) return false;
  w.meter_kills[source.player][row] += 1;
  w.mobs.alive[m] = 0;
  w.kill_count += 1;
  return true;
}

// Sorted by row as the real area hit does; fixed capacity, enough for the placeholder's tests.
ZUN_PLACEHOLDER uint32_t hit_area(World& w, int32_t x, int32_t y, int32_t r, int32_t damage, HitSource source) {
  std::array<uint32_t, 256> rows{};
  uint32_t n = 0;
  each_in_radius(w, x, y, r, [&](uint32_t m) {
    if (n < rows.size()) rows[n++] = m;
  });
  std::sort(rows.begin(), rows.begin() + n);
  for (uint32_t i = 0; i < n; ++i)
    if (w.mobs.alive[rows[i]] != 0) hit_mob(w, rows[i], damage, source);
  return n;
}

ZUN_PLACEHOLDER void afflict_area(World& w, int32_t x, int32_t y, int32_t r, uint8_t t, uint8_t player, HitKind kind,
                                  uint8_t id) {
  each_in_radius(w, x, y, r, [&](uint32_t m) {
    if (w.mobs.dot_ticks[m] >= t) return;
    w.mobs.dot_ticks[m] = t;
    w.mobs.dot_owner[m] = player;
    w.mobs.dot_source[m] = static_cast<uint8_t>(kind == HitKind::Skill ? 20 + id : 1 + id);
  });
}

ZUN_PLACEHOLDER void knock_back(World& w, int32_t x, int32_t y, int32_t r, int32_t s) {
  each_in_radius(w, x, y, r, [&](uint32_t m) {
    if (is_boss_kind(w.mobs.kind[m])) return;
    const int64_t dx = int64_t{w.mobs.x[m]} - x, dy = int64_t{w.mobs.y[m]} - y;
    const int64_t d = static_cast<int64_t>(isqrt(static_cast<uint64_t>(dx * dx + dy * dy)));
    if (d == 0) return;
    const Vec2 to = slide_move(w.grid, w.mobs.x[m], w.mobs.y[m], sat_i32(dx * 256 / d * s), sat_i32(dy * 256 / d * s));
    w.mobs.x[m] = to.x;
    w.mobs.y[m] = to.y;
  });
}

ZUN_PLACEHOLDER Vec2 slide_move(const TileGrid& grid, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  check(grid.width > 0 && grid.height > 0, "slide on an empty grid");
  const int64_t hx = int64_t{grid.width} * kUnitsPerTile - 256, hy = int64_t{grid.height} * kUnitsPerTile - 256;
  const int32_t nx = static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} + dx, 256, hx));
  const int32_t ny = static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + dy, 256, hy));
  if (grid.tile_at(nx, ny) != kTileWall) return {nx, ny};
  if (grid.tile_at(nx, y) == kTileFloor) return {nx, y};
  if (grid.tile_at(x, ny) != kTileWall) return {x, ny};
  return {x, y};
}

ZUN_PLACEHOLDER bool hurt_player(World& w, uint8_t p, int32_t d) {
  PlayerSlot& s = at(w.players, p);
  if (!s.standing() || w.tick < s.guard_until) return false;
  s.guard_until = w.tick + 8;
  s.hits_taken += 1;
  s.last_hit_at = w.tick;
  s.hp -= std::max(d, 1);
  if (s.hp <= 0) {
    s.hp = 0;
    s.downed = true;
    s.charge = 0;
  }
  return true;
}

ZUN_PLACEHOLDER void hit_secret(World& w, uint32_t s, uint8_t p) {
  if (p < kPlayers && at(w.secret_stages, s) < 3 && w.players[p].present) w.secret_stages[s] += 1;
}

}  // namespace zun
