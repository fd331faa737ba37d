#pragma once
// The one way a player's damage reaches a mob.
#include <cstdint>

namespace zun {

struct World;

enum class HitKind : uint8_t { Weapon = 0, Boon = 1, Skill = 2, Reaction = 3 };

struct HitSource {
  uint8_t player = 0;
  HitKind kind = HitKind::Weapon;
  uint8_t id = 0;
  friend constexpr bool operator==(HitSource, HitSource) = default;
};

// Applies one hit of `amount` to mob row m; true when the mob is at 0 HP or below afterwards (killed by it).
bool hit_mob(World& w, uint32_t m, int32_t amount, HitSource source);

}  // namespace zun
