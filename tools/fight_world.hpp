#pragma once
// The fighting world of the step benchmarks and the step profiler: every mob row alive and awake, six
// players who hold fire, cast their skills, dodge and walk a slow square, healed before every tick so
// the horde never runs out of targets.
#include <cstdint>
#include <vector>

#include "sim/class/build_ops.hpp"
#include "sim/combat/weapons.hpp"
#include "sim/gear/gear.hpp"
#include "sim/mobs/world_population.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"

namespace zun::tools {

inline SimConfig fight_config(uint64_t mobs, bool open_field) {
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = mobs;
  c.seed = 4242;
  c.width_px = 2048;
  c.height_px = 2048;
  c.start_depth = open_field ? 0 : 6;
  c.open_field = open_field ? 1 : 0;
  return c;
}

inline TickInput fight_input(uint32_t t) {
  static constexpr int8_t kMoves[4][2] = {{90, 0}, {0, 90}, {-90, 0}, {0, -90}};
  TickInput in;
  in.presence = 0x3F;
  for (uint32_t p = 0; p < kPlayers; ++p) {
    PlayerInput& pi = in.players[p];
    const auto& m = kMoves[(t / 45 + p) % 4];
    pi.move_x = m[0];
    pi.move_y = m[1];
    pi.aim_x = static_cast<int8_t>(static_cast<int32_t>((t / 9 + 3 * p) % 15) - 7);
    pi.aim_y = static_cast<int8_t>(static_cast<int32_t>((t / 13 + 5 * p) % 15) - 7);
    uint16_t b = t % 40 >= 4 ? BTN_FIRE : 0;
    if (t % 5 == p % 5) b |= static_cast<uint16_t>(BTN_SKILL_1 << ((t / 5 + p) % 4));
    if ((t + 17 * p) % 120 == 0) b |= BTN_DODGE;
    pi.buttons = b;
  }
  return in;
}

inline void heal_party(World& w) {
  for (PlayerSlot& s : w.players) {
    if (!s.present) continue;
    s.downed = false;
    s.out = false;
    s.hp = s.max_hp;
  }
}

// Fills every dead row with a fresh awake mob next to a living one.
inline void refill(World& w) {
  std::vector<uint32_t> living;
  for (uint32_t i = 0; i < w.mobs.len(); ++i)
    if (w.mobs.alive[i]) living.push_back(i);
  for (uint32_t i = 0, k = 0; i < w.mobs.len() && !living.empty(); ++i) {
    if (w.mobs.alive[i]) continue;
    const uint32_t j = living[k++ % living.size()];
    spawn_mob(w, i, w.mobs.x[j], w.mobs.y[j], w.mobs.kind[j], w.floor);
  }
  for (auto& a : w.mobs.awake) a = 1;
}

// The stretch the figures are taken on starts after this many ticks of the fight, the horde closing in.
inline constexpr uint32_t kFightWarmTicks = 90;

// A world whose every row holds a living, awake mob, with the party joined, armed with one weapon class
// each, given its scripted builds, played for the warm-up and refilled. The next tick to play is
// kFightWarmTicks + 1.
inline World fighting_world(uint64_t mobs, bool open_field) {
  World w = create(fight_config(mobs, open_field));
  refill(w);
  step(w, fight_input(0));  // the joins
  for (uint8_t p = 0; p < kPlayers; ++p) equip_weapon_class(w, p, static_cast<uint8_t>((p + 1) % kWeaponCount));
  apply_test_builds(w, 0);
  for (uint32_t t = 1; t <= kFightWarmTicks; ++t) {
    heal_party(w);
    step(w, fight_input(t));
  }
  refill(w);
  return w;
}

}  // namespace zun::tools
