#pragma once
// An open town-floor arena for the skill tests: player 0 in the middle aiming along +x, mobs placed by
// pixel offsets from it. The player has no class, so hits land with their raw amounts.
#include <gtest/gtest.h>

#include <vector>

#include "sim/class/cast.hpp"
#include "sim/class/echo.hpp"
#include "sim/class/zone.hpp"
#include "tests/sim/mobs/mob_arena.hpp"

namespace zun::skilltest {

using testing::mid;
using testing::px;

constexpr int32_t kMobHp = 1000;
inline constexpr int32_t kCx = mid(32);
inline constexpr int32_t kCy = mid(32);

struct Arena {
  World w = testing::arena(64, 64, 40);
  uint32_t next_mob = 0;

  Arena() {
    PlayerSlot& s = testing::put_player(w, 0, kCx, kCy);
    s.aim_x = 127;
    s.class_id = 0;
  }
  PlayerSlot& player(uint8_t p = 0) { return w.players[p]; }
  // A mob at (ox, oy) px from the arena's centre; returns its row.
  uint32_t mob(int32_t ox, int32_t oy, uint8_t kind = 0) {
    const uint32_t i = next_mob++;
    testing::put_mob(w, i, kind, kCx + px(ox), kCy + px(oy));
    w.mobs.hp[i] = kMobHp;
    return i;
  }
  int32_t dealt(uint32_t m) const { return kMobHp - w.mobs.hp[m]; }
  void grid() { build_mob_grid(w); }
  void rune(uint8_t s, uint8_t r, uint8_t p = 0) { w.classes[p].runes[s] = r; }
  // A cast from the bar (after building the mob grid).
  void cast(uint8_t s, uint8_t r = 0) {
    rune(s, r);
    grid();
    cast_skill(w, 0, s);
  }
  // An echo of s at the centre along +x, replayed at 40 %.
  void echo(uint8_t s, uint8_t r = 0, int32_t power = kEchoPower) {
    rune(s, r);
    grid();
    w.echo_power = power;
    cast_skill(w, 0, s, CastAt{kCx, kCy, 256, 0});
    w.echo_power = 0;
  }
  size_t count(uint8_t kind) const { return testing::count_events(w, kind); }
  // The newest event of a kind; fails the test when there is none.
  GameEvent last(uint8_t kind) const {
    for (size_t i = w.events.size(); i-- > 0;)
      if (w.events[i].kind == kind) return w.events[i];
    ADD_FAILURE() << "no event of kind " << int(kind);
    return {};
  }
  std::vector<Zone> zones_of(uint8_t kind) const {
    std::vector<Zone> out;
    for (const Zone& z : w.zones)
      if (z.kind == kind) out.push_back(z);
    return out;
  }
  // One zone phase with the grid built first.
  void zone_tick() {
    w.tick += 1;
    grid();
    step_zones(w);
  }
};

}  // namespace zun::skilltest
