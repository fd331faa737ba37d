#pragma once
// TEMPORARY bridge to the stat derivation: its header and the gear totals' header both define
// kNoRelic, so no one source can include both yet. world.cpp fills these plain values and
// stat_bridge.cpp (which sees only the derivation) turns them into the derivation's inputs.
#include <cstdint>

namespace zun {

struct BoonState;
struct ClassBuild;

struct StatInputs {
  int32_t gear_attack_speed = 0;
  int32_t gear_max_hp = 0;
  int32_t gear_armor = 0;
  int32_t gear_move = 0;
  int32_t gear_minion_damage = 0;
  int32_t gear_minion_health = 0;
  uint32_t powers = 0;
  uint8_t relic = 255;
  uint8_t weapon_kind = 0;
  uint32_t bloodrage = 0;
  uint8_t heir_vigor = 0;
  uint8_t heir_might = 0;
  uint8_t heir_fleet = 0;
};

int32_t derived_max_hp_of(const BoonState& boons, const ClassBuild& build, const StatInputs& in);

}  // namespace zun
