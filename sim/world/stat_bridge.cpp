/*
 * Copies the plain stat values field by field into the derivation's source record, runs the whole
 * derivation and keeps just the maximum HP. A field added to StatInputs has no effect until it is
 * copied here too.
 */
#include "sim/stats/derived.hpp"
#include "sim/world/stat_inputs.hpp"

namespace zun {

int32_t derived_max_hp_of(const BoonState& boons, const ClassBuild& build, const StatInputs& in) {
  StatSources s;
  s.gear_attack_speed = in.gear_attack_speed;
  s.gear_max_hp = in.gear_max_hp;
  s.gear_armor = in.gear_armor;
  s.gear_move = in.gear_move;
  s.gear_minion_damage = in.gear_minion_damage;
  s.gear_minion_health = in.gear_minion_health;
  s.powers = in.powers;
  s.relic = in.relic;
  s.weapon_kind = in.weapon_kind;
  s.bloodrage = in.bloodrage;
  s.heir_vigor = in.heir_vigor;
  s.heir_might = in.heir_might;
  s.heir_fleet = in.heir_fleet;
  return derive_stats(boons, build, s).max_hp;
}

}  // namespace zun
