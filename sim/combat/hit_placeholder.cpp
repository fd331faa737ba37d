// PLACEHOLDER until the hit resolution lands: subtracts the raw amount, wakes the mob and kills it at 0 HP.
// Delete this file when the real hit_mob is merged.
#include "sim/combat/hit.hpp"

#include "sim/world/world.hpp"

namespace zun {

bool hit_mob(World& w, uint32_t m, int32_t amount, HitSource source) {
  check(source.player < kPlayers, "hit source player out of range");
  w.hit_counter += 1;
  if (at(w.mobs.awake, m) == 0) {
    w.mobs.awake[m] = 1;
    w.woken_mobs.push_back(m);
  }
  at(w.hit_flash, m) = 4;
  w.mobs.hp[m] = sat_i32(static_cast<int64_t>(w.mobs.hp[m]) - amount);
  if (w.mobs.hp[m] > 0) return false;
  w.mobs.alive[m] = 0;
  w.kill_count += 1;
  return true;
}

}  // namespace zun
