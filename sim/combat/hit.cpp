#include "sim/combat/hit.hpp"

#include "sim/core/check.hpp"
#include "sim/core/fixed.hpp"
#include "sim/world/world.hpp"

namespace zun {

uint8_t meter_row(HitSource s) {
  uint32_t row = 0;
  switch (s.kind) {
    case HitKind::Weapon: row = kRowWeapon; break;
    case HitKind::Boon: row = kRowBoon + uint32_t{s.id}; break;
    case HitKind::Skill: row = kRowSkill + uint32_t{s.id}; break;
    case HitKind::Reaction: row = kRowReaction + uint32_t{s.id}; break;
  }
  check(row < kMeterRows, "meter row out of range");
  return static_cast<uint8_t>(row);
}

HitSource source_of_row(uint8_t player, uint8_t row) {
  check(row < kMeterRows, "meter row out of range");
  if (row >= kRowReaction) return {player, HitKind::Reaction, static_cast<uint8_t>(row - kRowReaction)};
  if (row >= kRowSkill) return {player, HitKind::Skill, static_cast<uint8_t>(row - kRowSkill)};
  if (row >= kRowBoon) return {player, HitKind::Boon, static_cast<uint8_t>(row - kRowBoon)};
  return {player, HitKind::Weapon, 0};
}

// TEMPORARY until the full resolution lands: the raw amount, the wake and a kill at 0 HP.
bool hit_mob(World& w, size_t m, int32_t amount, HitSource source) {
  check(source.player < kPlayers, "hit source player out of range");
  w.hit_counter += 1;
  if (at(w.mobs.awake, m) == 0) {
    w.mobs.awake[m] = 1;
    w.woken_mobs.push_back(static_cast<uint32_t>(m));
  }
  at(w.hit_flash, m) = 4;
  w.mobs.hp[m] = sat_i32(static_cast<int64_t>(w.mobs.hp[m]) - amount);
  if (w.mobs.hp[m] > 0) return false;
  w.mobs.alive[m] = 0;
  w.kill_count += 1;
  return true;
}

}  // namespace zun
