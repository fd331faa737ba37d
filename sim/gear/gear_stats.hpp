#pragma once
// Per-player gear totals: the sums of the worn items' stat lines, read by the stat derivation. Rebuilt
// only by refresh_gear_stats; never stored in a snapshot.
#include <array>
#include <cstdint>

namespace zun {

// Legendary power bits (bit n = power row n).
inline constexpr uint32_t POWER_EXECUTIONER = 1u << 0;
inline constexpr uint32_t POWER_OVERFLOWING = 1u << 1;
inline constexpr uint32_t POWER_LAST_STAND = 1u << 2;
inline constexpr uint32_t POWER_HOURGLASS = 1u << 3;
inline constexpr uint32_t POWER_WINDWALKER = 1u << 4;
inline constexpr uint32_t POWER_WELLSPRING = 1u << 5;
inline constexpr uint32_t POWER_SAVAGE = 1u << 6;
inline constexpr uint32_t POWER_GLASS_EDGE = 1u << 7;
inline constexpr uint32_t POWER_PRISM = 1u << 8;
inline constexpr uint32_t POWER_CATALYST_HEART = 1u << 9;

inline constexpr uint8_t kNoRelic = 255;

// Relic kinds (base row - 61).
inline constexpr uint8_t RELIC_REAPERS_HOOK = 0;
inline constexpr uint8_t RELIC_BLOOD_CHALICE = 1;
inline constexpr uint8_t RELIC_IRON_VOW = 2;
inline constexpr uint8_t RELIC_GILDED_TOOTH = 3;
inline constexpr uint8_t RELIC_HUNTERS_BRAND = 4;
inline constexpr uint8_t RELIC_STORMGLASS = 5;

// The default value is the empty one: no gear worn.
struct GearStats {
  int32_t attack_damage = 0;      // stat 0, percent
  int32_t weapon_bonus_pct = 0;   // 20 * max(weapon level, 1) - 20 with a weapon, else 0
  int32_t attack_speed = 0;       // stat 1, percent (only a positive sum counts)
  int32_t crit_chance = 0;        // stat 2, percent
  int32_t crit_damage = 0;        // stat 3, percent
  int32_t burn_chance = 0;        // stat 4, percent
  int32_t max_hp = 0;             // stat 5
  int32_t armor = 0;              // armour-class armour + stat 6
  int32_t move_speed = 0;         // armour-class move modifiers + stat 7, percent
  int32_t pickup_reach = 0;       // stat 8, pixels
  int32_t gold_pct = 0;           // stat 9, percent
  int32_t luck = 0;               // stat 10, percent
  int32_t boon_damage = 0;        // stat 11, percent
  int32_t heal_per_20_kills = 0;  // stat 13
  int32_t chill_chance = 0;       // stat 14, percent
  int32_t minion_damage = 0;      // stat 15, percent
  int32_t minion_health = 0;      // stat 16, percent
  uint32_t legendary_powers = 0;  // POWER_ bits
  uint16_t weapon_level = 0;      // level of the worn weapon, 0 without one
  // Extra ranks to every Warrior, Rogue and Wizard skill (stats 17, 18, 19), saturating at 255.
  std::array<uint8_t, 3> class_bonus = {0, 0, 0};
  uint8_t relic_kind = kNoRelic;  // 0..5 for a worn relic
  uint8_t weapon_class = 0;       // WeaponClass of the worn weapon, 0 (Fists) without one

  friend constexpr bool operator==(const GearStats&, const GearStats&) = default;
};

// The total of item stat s (0..11, 13..16); stat 12 and unknown stats give 0. Stats 17..19 read the
// class bonuses.
constexpr int32_t stat_total(const GearStats& g, uint8_t s) {
  switch (s) {
    case 0: return g.attack_damage;
    case 1: return g.attack_speed;
    case 2: return g.crit_chance;
    case 3: return g.crit_damage;
    case 4: return g.burn_chance;
    case 5: return g.max_hp;
    case 6: return g.armor;
    case 7: return g.move_speed;
    case 8: return g.pickup_reach;
    case 9: return g.gold_pct;
    case 10: return g.luck;
    case 11: return g.boon_damage;
    case 13: return g.heal_per_20_kills;
    case 14: return g.chill_chance;
    case 15: return g.minion_damage;
    case 16: return g.minion_health;
    case 17: return g.class_bonus[0];
    case 18: return g.class_bonus[1];
    case 19: return g.class_bonus[2];
    default: return 0;
  }
}

constexpr bool has_power(const GearStats& g, uint32_t power_bit) { return (g.legendary_powers & power_bit) != 0; }

}  // namespace zun
