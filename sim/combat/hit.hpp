#pragma once
// Hit resolution: the one way a player's damage reaches a mob. Kills are resolved inside the hit.
#include <cstddef>
#include <cstdint>

#include "sim/combat/meter.hpp"
#include "sim/core/tags.hpp"

namespace zun {

struct World;

enum class HitKind : uint8_t { Weapon = 0, Boon = 1, Skill = 2, Reaction = 3 };

// Who dealt a hit and with what. Stored anywhere as one byte, its damage-meter row.
struct HitSource {
  uint8_t player = 0;  // slot 0..5
  HitKind kind = HitKind::Weapon;
  uint8_t id = 0;  // boon id 0..18, skill id 0..50, reaction id 0..9; 0 for the weapon
  friend constexpr bool operator==(HitSource, HitSource) = default;
};

inline constexpr uint8_t kRowWeapon = 0;
inline constexpr uint8_t kRowBoon = 1;
inline constexpr uint8_t kRowSkill = 20;
inline constexpr uint8_t kRowReaction = 71;

// Tags of the hit's keyed draws, one per purpose.
inline constexpr uint64_t kHitTagLethality = purpose_tag("hit.lethality");
inline constexpr uint64_t kHitTagRounding = purpose_tag("hit.class_rounding");
inline constexpr uint64_t kHitTagGear = purpose_tag("hit.gear");
inline constexpr uint64_t kHitTagChalice = purpose_tag("hit.blood_chalice");

// The Multishot boon's extra arrows and swings take the weapon path.
constexpr bool on_weapon_path(HitSource s) {
  return s.kind == HitKind::Weapon || (s.kind == HitKind::Boon && s.id == 0);
}

// The source's damage-meter row (0 weapon, 1 + boon, 20 + skill, 71 + reaction); a row past the meter is
// fatal.
uint8_t meter_row(HitSource s);
// The source of player p that a stored row names (the inverse of meter_row); a row past the meter is fatal.
HitSource source_of_row(uint8_t player, uint8_t row);

// Applies one hit of `amount` to mob row m and resolves the kill when it leaves the mob at 0 HP or below;
// returns whether it did. The player must be below 6 and m a row of the mob table (else fatal). Callers
// hit living mobs only.
bool hit_mob(World& w, size_t m, int32_t amount, HitSource source);

}  // namespace zun
