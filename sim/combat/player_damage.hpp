#pragma once
// Damage that mobs deal to players: the scaled contact damage, the hurt through guard ticks and armour,
// going down, and the Thorns skill striking back.
#include <cstdint>

namespace zun {

struct World;

inline constexpr uint8_t kThornsSkill = 35;
inline constexpr uint8_t kWildheartKeystone = 49;
inline constexpr uint32_t kGuardTicks = 8;
inline constexpr uint16_t kHurtResource = 500;

// A mob's contact damage on the current floor: floor scale, Brittle Horde and Enraged. May be 0.
int32_t mob_contact_damage(const World& w, uint32_t m);
// One hit of base damage d on player p; false (and nothing changes) while p is down or guarded.
bool hurt_player(World& w, uint8_t p, int32_t d);
// The damage of p's Thorns cut on the current floor; 0 without a Thorns rank.
int32_t thorns_damage(const World& w, uint8_t p);
// p's Thorns cut mob m after m landed a hit.
void thorns_strike(World& w, uint8_t p, uint32_t m);

}  // namespace zun
