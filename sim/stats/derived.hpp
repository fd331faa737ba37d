#pragma once
// A player's combat numbers, derived afresh from the build, the boons, the gear, the slot and the heir perks.
// Never stored: every reader derives them again.
#include <array>
#include <cstdint>

#include "sim/boons/boon_state.hpp"
#include "sim/character/heir.hpp"
#include "sim/class/class_build.hpp"
#include "sim/gear/gear_stats.hpp"

namespace zun {

struct DerivedStats {
  u128 rune_forms = 0;  // two bits per skill id: its rune form
  int32_t max_hp = 100;
  int32_t move_pct = 0;
  int32_t attack_interval = 6;
  int32_t multishot = 0;
  int32_t weapon_damage = 14;
  int32_t damage_pct = 100;
  int32_t damage_taken_pct = 100;
  int32_t leech_permille = 0;
  int32_t armor = 0;
  int32_t skill_power_bonus = 0;
  int32_t regen_bonus = 0;
  int32_t weapon_bonus_pct = 0;
  int32_t minion_damage_pct = 0;
  int32_t minion_health_pct = 0;
  int32_t skill_cost_pct = 100;
  int32_t cooldown_pct = 100;
  std::array<uint8_t, 4> slot_cost_pct{100, 100, 100, 100};
  std::array<uint8_t, 4> slot_cooldown_pct{100, 100, 100, 100};
  int8_t dodge_refill = 45;
  uint8_t weapon_kind = 0;
  bool no_dodge = false;
  bool dodge_trims_cooldowns = false;

  friend bool operator==(const DerivedStats&, const DerivedStats&) = default;
};

// Base damage and base attack interval of each weapon class, Fists .. Bow.
inline constexpr std::array<int32_t, 6> kWeaponBaseDamage = {14, 20, 36, 24, 14, 18};
inline constexpr std::array<int32_t, 6> kWeaponBaseInterval = {6, 10, 12, 12, 7, 8};

// What the derivation reads from the gear totals, the player slot and the heir perks.
struct StatSources {
  int32_t gear_attack_speed = 0;
  int32_t gear_max_hp = 0;
  int32_t gear_armor = 0;
  int32_t gear_move = 0;
  int32_t gear_minion_damage = 0;
  int32_t gear_minion_health = 0;
  uint32_t powers = 0;  // legendary power bits
  uint8_t relic = kNoRelic;
  uint8_t weapon_kind = 0;
  uint32_t bloodrage = 0;  // the slot's Bloodrage timer, non-zero while active
  uint8_t heir_vigor = 0;
  uint8_t heir_might = 0;
  uint8_t heir_fleet = 0;
};

// The sources from a player's gear totals, heir perks and Bloodrage timer.
StatSources stat_sources(const GearStats& gear, const HeirPerks& heir, uint32_t bloodrage);

DerivedStats derive_stats(const BoonState& boons, const ClassBuild& build, const StatSources& src);

struct PlayerSlot;
struct World;

DerivedStats derive_player_stats(const BoonState& boons, const GearStats& gear, const ClassBuild& build,
                                 const PlayerSlot& slot, const HeirPerks& heir);
// Maximum HP of one of player p's skeletons on the current floor.
int32_t skeleton_max_hp(const World& w, uint8_t p);

}  // namespace zun
