#pragma once
// A small world for combat tests: an open 64 x 64 tile map, a handful of mob rows, players placed by hand.
#include <cstdint>

#include <gtest/gtest.h>

#include "sim/combat/hit.hpp"
#include "sim/core/rng.hpp"
#include "sim/world/world.hpp"

namespace zun::test {

inline constexpr int32_t kPx = 256;

struct Arena {
  World w;

  explicit Arena(size_t rows = 8, uint32_t floor = 3) {
    SimConfig c;
    c.seed = 7;
    c.width_px = 2048;
    c.height_px = 2048;
    w = create(c);
    w.floor = floor;
    w.floor_info = FloorInfo{};
    w.grid = TileGrid::filled(64, 64, kTileFloor);
    w.mobs = MobTable::with_len(rows);
    w.hit_flash.assign(rows, 0);
    w.woken_mobs.clear();
    w.events.clear();
    w.tick = 100;
  }

  // A living, awake mob of `kind` at (x, y) px.
  size_t mob(size_t m, uint8_t kind, int32_t hp, int32_t x_px = 100, int32_t y_px = 100) {
    w.mobs.kind[m] = kind;
    w.mobs.hp[m] = hp;
    w.mobs.alive[m] = 1;
    w.mobs.awake[m] = 1;
    w.mobs.x[m] = x_px * kPx;
    w.mobs.y[m] = y_px * kPx;
    return m;
  }

  // A present, standing player with no class at full health.
  PlayerSlot& player(uint8_t p, uint8_t class_id = 0, int32_t x_px = 90, int32_t y_px = 100) {
    PlayerSlot& s = w.players[p];
    s.present = true;
    s.class_id = class_id;
    s.max_hp = 100;
    s.hp = 100;
    s.x = s.prev_x = x_px * kPx;
    s.y = s.prev_y = y_px * kPx;
    return s;
  }

  // The hit draw the next hit_mob call on (p, m) makes for `tag`, written out from the rule.
  uint64_t next_draw(uint8_t p, size_t m, uint64_t tag) const {
    const uint64_t counter = uint64_t{w.hit_counter} + 1;
    const uint64_t v = (uint64_t{p} | (uint64_t{m} << 4)) ^ w.config.seed ^ (uint64_t{w.tick} << 32) ^
                       (counter * 0x9e3779b97f4a7c15ull) ^ tag;
    return mix(v + 0x9e3779b97f4a7c15ull);
  }

  // Sets the hit counter so that the next hit's draw for `tag` satisfies `pred`.
  template <typename Pred>
  void pick_counter(uint8_t p, size_t m, uint64_t tag, Pred pred) {
    for (uint32_t c = 0; c < 100000; ++c) {
      w.hit_counter = c;
      if (pred(next_draw(p, m, tag))) return;
    }
    ADD_FAILURE() << "no counter gives the wanted draw";
  }

  size_t count_events(uint8_t kind) const {
    size_t n = 0;
    for (size_t i = 0; i < w.events.size(); ++i) n += w.events[i].kind == kind;
    return n;
  }
  const GameEvent* last_event(uint8_t kind) const {
    for (size_t i = w.events.size(); i-- > 0;)
      if (w.events[i].kind == kind) return &w.events[i];
    return nullptr;
  }
};

inline constexpr HitSource kWeapon0{0, HitKind::Weapon, 0};

}  // namespace zun::test
