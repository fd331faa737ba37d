#include "sim/world/pending_calls.hpp"

#include "sim/core/check.hpp"
#include "sim/world/world.hpp"

namespace zun::pending {

namespace {
TileGrid walled(int32_t w, int32_t h) {
  TileGrid g;
  g.width = w;
  g.height = h;
  g.tiles.assign(static_cast<size_t>(w) * static_cast<size_t>(h), kTileFloor);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) g.tiles[g.index(x, y)] = kTileWall;
  return g;
}
}  // namespace

FloorMap floor_map(uint64_t, uint32_t, uint64_t) {
  FloorMap m;
  m.grid = walled(64, 44);
  m.spawn_x = 32;
  m.spawn_y = 22;
  m.exit_x = 60;
  m.exit_y = 40;
  return m;
}

MobTable mob_table_with_len(uint64_t n) {
  MobTable t;
  for (auto* c : {&t.x, &t.y, &t.prev_x, &t.prev_y, &t.hp}) c->assign(n, 0);
  for (auto* c : {&t.kind, &t.alive, &t.awake, &t.cooldown, &t.windup, &t.dot_ticks, &t.dot_owner, &t.dot_source,
                  &t.chill, &t.mark_ticks, &t.mark_owner, &t.reaction_cooldown, &t.elite, &t.charge})
    c->assign(n, 0);
  t.side_step.assign(n, 0);
  t.respawn_tick.assign(n, kNoRespawn);
  t.marks.assign(n, 0);
  t.pack.assign(n, kPackNone);
  t.charge_dx.assign(n, 0);
  t.charge_dy.assign(n, 0);
  return t;
}

uint8_t roll_mob_kind(World& w) { return static_cast<uint8_t>(w.rng.range(10)); }

void spawn_mob(World& w, uint64_t row, int32_t x, int32_t y, uint8_t kind, uint32_t) {
  MobTable& m = w.mobs;
  at(m.x, row) = x;
  at(m.y, row) = y;
  at(m.prev_x, row) = x;
  at(m.prev_y, row) = y;
  at(m.kind, row) = kind;
  at(m.hp, row) = MOB_KINDS[kind % kMobKindCount].hp;
  at(m.alive, row) = 1;
}

void load_floor_mobs(World& w, std::span<const MobSpawn> spawns) {
  w.mobs = mob_table_with_len(w.mobs.len());
  for (size_t i = 0; i < spawns.size() && i < w.mobs.len(); ++i)
    spawn_mob(w, i, spawns[i].x, spawns[i].y, spawns[i].kind, 0);
}

void refresh_build(World&, uint8_t) {}
void refresh_gear_stats(World& w, uint8_t p) {
  PlayerSlot& s = at(w.players, p);
  s.max_hp = derived_max_hp(w, p);
  if (s.hp > s.max_hp) s.hp = s.max_hp;
}
void auto_equip(World&, uint8_t, bool) {}
void grant_level_boons(World&, uint8_t) {}

}  // namespace zun::pending
