#include "sim/combat/hit.hpp"

#include "sim/core/check.hpp"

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

bool hit_mob(World&, size_t, int32_t, HitSource) { return false; }

}  // namespace zun
