#pragma once
// A boss on an open arena of floor 10 with one guarded player: scripted fights drive either the
// behaviour alone (fixed positions) or the real mob step followed by the boss phase.
#include <vector>

#include "sim/bosses/boss.hpp"
#include "tests/sim/mobs/mob_arena.hpp"

namespace zun::testing {

inline constexpr uint32_t kBossRow = 0;
inline constexpr uint32_t kBossFloor = 10;

// Floor 10: mob_hit_pct = 100 + 30 * 2 + 8 * 7 = 216, so the damage base is (216 * kind damage + 50) / 100:
// 26 for the Gravewright (12), 22 for the Mire Queen (10), 28 for the Ember Tyrant (13).
inline World boss_world(uint8_t kind, uint8_t tier, size_t mob_rows = 32, int32_t size = 40) {
  World w = arena(size, size, mob_rows);
  w.floor = kBossFloor;
  w.floor_info.objective.boss_mode = tier;
  w.floor_info.objective.target_rows[0] = kBossRow;
  put_mob(w, kBossRow, kind, mid(20), mid(20));
  w.mobs.hp[kBossRow] = 1000;
  return w;
}

inline Vec2 boss_pos(const World& w) { return {w.mobs.x[kBossRow], w.mobs.y[kBossRow]}; }

// A player that hazards and spit cannot hurt (its guard never runs out).
inline PlayerSlot& guarded_player(World& w, uint8_t p, int32_t x, int32_t y) {
  PlayerSlot& s = put_player(w, p, x, y);
  s.guard_until = UINT32_MAX;
  return s;
}

struct MoveStart {
  uint8_t move = 0;
  uint32_t tick = 0;
  friend bool operator==(const MoveStart&, const MoveStart&) = default;
};

// A move began this tick (the roar included).
inline bool move_began(const World& w) { return w.boss.move != 0 && w.boss.move_tick == 0; }

// One tick of the behaviour with the boss standing at (bx, by) and its target at (tx, ty), then the
// boss phase.
inline void behaviour_tick(World& w, Vec2 boss, Vec2 target, bool frozen = false) {
  w.tick += 1;
  boss_behaviour(w, kBossRow, boss.x, boss.y, target.x, target.y, frozen);
  step_boss(w);
}

inline std::vector<uint8_t> moves_of(const std::vector<MoveStart>& starts) {
  std::vector<uint8_t> out;
  for (const MoveStart& s : starts) out.push_back(s.move);
  return out;
}

inline size_t busy_hazards(const World& w) {
  size_t n = 0;
  for (const BossHazard& h : w.boss.hazards) n += h.ticks_left != 0 ? 1 : 0;
  return n;
}

inline size_t live_spits(const World& w) {
  size_t n = 0;
  for (uint8_t l : w.spits.life) n += l != 0 ? 1 : 0;
  return n;
}

}  // namespace zun::testing
