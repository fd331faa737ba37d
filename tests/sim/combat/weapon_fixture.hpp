#pragma once
// A small open arena for combat tests: a walled 32 x 32 tile map, a few mob rows placed by hand, and the
// mob grid filed from them.
#include <cstdint>

#include "sim/core/fixed.hpp"
#include "sim/mobs/mob_grid.hpp"
#include "sim/world/world.hpp"

namespace zun::combat_test {

inline constexpr int32_t kMapTiles = 32;
inline constexpr int32_t kPx = kUnitsPerPixel;
// The middle of the map, on a tile centre.
inline constexpr int32_t kMid = 16 * kUnitsPerTile + kUnitsPerTile / 2;

inline World arena(uint32_t mob_rows) {
  SimConfig c;
  c.seed = 7;
  c.width_px = 512;
  c.height_px = 512;
  World w = build(c, 0);
  w.grid = TileGrid::filled(kMapTiles, kMapTiles, kTileFloor);
  for (int32_t i = 0; i < kMapTiles; ++i) {
    w.grid.tiles[w.grid.index(i, 0)] = kTileWall;
    w.grid.tiles[w.grid.index(i, kMapTiles - 1)] = kTileWall;
    w.grid.tiles[w.grid.index(0, i)] = kTileWall;
    w.grid.tiles[w.grid.index(kMapTiles - 1, i)] = kTileWall;
  }
  w.floor_info = FloorInfo{};
  w.mobs = MobTable::with_len(mob_rows);
  w.hit_flash.assign(mob_rows, 0);
  w.tick = 1;
  return w;
}

// A standing player without a class at (x, y), aiming along +x.
inline void place_player(World& w, uint8_t p, int32_t x, int32_t y) {
  PlayerSlot& s = w.players[p];
  s.present = true;
  s.x = s.prev_x = x;
  s.y = s.prev_y = y;
  s.hp = s.max_hp = 100;
  s.aim_x = 127;
  s.class_id = 0;
}

inline void place_mob(World& w, uint32_t m, int32_t x, int32_t y, int32_t hp = 100, uint8_t kind = 0) {
  w.mobs.x[m] = w.mobs.prev_x[m] = x;
  w.mobs.y[m] = w.mobs.prev_y[m] = y;
  w.mobs.hp[m] = hp;
  w.mobs.kind[m] = kind;
  w.mobs.alive[m] = 1;
  w.mobs.awake[m] = 1;
}

// Files the living rows in the mob grid, as the tick does before the weapon phase.
inline void file_mobs(World& w) { build_mob_grid(w); }

// How many events of a kind the ring holds.
inline size_t count_events(const World& w, uint8_t kind) {
  size_t n = 0;
  for (size_t i = 0; i < w.events.size(); ++i) n += w.events[i].kind == kind;
  return n;
}

inline const GameEvent* last_event(const World& w, uint8_t kind) {
  for (size_t i = w.events.size(); i-- > 0;)
    if (w.events[i].kind == kind) return &w.events[i];
  return nullptr;
}

}  // namespace zun::combat_test
