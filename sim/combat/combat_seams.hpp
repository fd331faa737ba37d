#pragma once
// SEAMS: operations of teammates' modules that weapons, projectiles and reactions call but that have not
// landed yet. The declarations repeat the owners' interfaces exactly; the bodies in combat_seams.cpp are
// weak placeholders that do the least these modules need, so the owners' real definitions win at link
// time. Delete each declaration and body as soon as its owner is merged, and include the owner's header.
#include <cstdint>

#include "sim/core/fixed.hpp"

namespace zun {

struct World;
struct TileGrid;

// Hit resolution.
enum class HitKind : uint8_t { Weapon = 0, Boon = 1, Skill = 2, Reaction = 3 };

struct HitSource {
  uint8_t player = 0;
  HitKind kind = HitKind::Weapon;
  uint8_t id = 0;
  friend constexpr bool operator==(HitSource, HitSource) = default;
};

// Applies one hit of `amount` to mob row m; true when the mob is at 0 HP or below afterwards.
bool hit_mob(World& w, uint32_t m, int32_t amount, HitSource source);

// Area effects on the mob grid.
uint32_t hit_area(World& w, int32_t x, int32_t y, int32_t r, int32_t damage, HitSource source);
void afflict_area(World& w, int32_t x, int32_t y, int32_t r, uint8_t t, uint8_t player, HitKind kind, uint8_t id);
void knock_back(World& w, int32_t x, int32_t y, int32_t r, int32_t s);

// Player movement: a move with wall sliding.
Vec2 slide_move(const TileGrid& grid, int32_t x, int32_t y, int32_t dx, int32_t dy);

// Damage to players: one hit of base damage d on player p; false while p is down or guarded.
bool hurt_player(World& w, uint8_t p, int32_t d);

// Secrets: one hit on secret wall s by player p.
void hit_secret(World& w, uint32_t s, uint8_t p);

}  // namespace zun
