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

void refresh_build(World&, uint8_t) {}
void grant_level_boons(World&, uint8_t) {}
void refresh_gear_stats(World& w, uint8_t p) {
  PlayerSlot& s = at(w.players, p);
  s.max_hp = derived_max_hp(w, p);
  s.hp = s.hp < s.max_hp ? s.hp : s.max_hp;
}
void auto_equip(World&, uint8_t, bool) {}

}  // namespace zun::pending
