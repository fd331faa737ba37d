#pragma once
// A small open map with hand-placed players and mobs, for scripted fights.
#include "sim/flow/flow_field.hpp"
#include "sim/flow/world_flow.hpp"
#include "sim/mobs/mob_grid.hpp"
#include "sim/mobs/mob_step.hpp"
#include "sim/world/world.hpp"

namespace zun::testing {

constexpr int32_t px(int32_t p) { return p * kUnitsPerPixel; }
// Units of the centre of tile t.
constexpr int32_t mid(int32_t t) { return tile_centre(t); }

inline World arena(int32_t cols, int32_t rows, size_t mob_rows) {
  SimConfig c;
  c.seed = 7;
  c.mob_count = mob_rows;
  World w = build(c, 0);
  w.grid = TileGrid::filled(cols, rows, kTileFloor);
  w.flow = FlowField::make(w.grid);
  w.mob_grid = MobGrid::sized(static_cast<uint64_t>(cols) * static_cast<uint64_t>(rows), mob_rows);
  w.tick = 100;
  return w;
}

inline void wall(World& w, int32_t tx, int32_t ty) { set_world_tile(w, tx, ty, kTileWall); }

inline PlayerSlot& put_player(World& w, uint8_t p, int32_t x, int32_t y) {
  PlayerSlot& s = w.players[p];
  s = PlayerSlot{};
  s.present = true;
  s.x = s.prev_x = x;
  s.y = s.prev_y = y;
  s.hp = s.max_hp = 100;
  return s;
}

inline void put_mob(World& w, uint32_t i, uint8_t kind, int32_t x, int32_t y, bool awake = true) {
  MobTable& m = w.mobs;
  m.alive[i] = 1;
  m.awake[i] = awake ? 1 : 0;
  m.kind[i] = kind;
  m.x[i] = m.prev_x[i] = x;
  m.y[i] = m.prev_y[i] = y;
  m.hp[i] = 1000;
  m.side_step[i] = 0;
}

// The mob's part of one tick: flow and grid, the mob step, the wake pass.
inline void mob_tick(World& w) {
  w.tick += 1;
  phase_flow_and_mob_grid(w);
  step_mobs(w);
  wake_pass(w);
}

inline size_t count_events(const World& w, uint8_t kind) {
  size_t n = 0;
  for (size_t i = 0; i < w.events.size(); ++i) n += w.events[i].kind == kind ? 1 : 0;
  return n;
}

}  // namespace zun::testing
