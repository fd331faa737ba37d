#pragma once
// The six weapons: their table, the attack timing of the player step, attack shapes with their hit tests,
// and the weapon phase that turns each player's attack into hits, arrows, a strike event, hits on secret
// walls and the weapon-link echo.
#include <array>
#include <cstdint>
#include <string_view>

#include "sim/core/fixed.hpp"
#include "sim/core/input.hpp"
#include "sim/player/attack.hpp"
#include "sim/stats/derived.hpp"

namespace zun {

struct World;
struct PlayerSlot;

enum WeaponClass : uint8_t {
  WEAPON_FISTS = 0,
  WEAPON_SWORD = 1,
  WEAPON_HAMMER = 2,
  WEAPON_SPEAR = 3,
  WEAPON_DAGGER = 4,
  WEAPON_BOW = 5,
};
inline constexpr size_t kWeaponCount = 6;

enum ShapeType : int32_t { SHAPE_CONE = 0, SHAPE_BOX = 1, SHAPE_CIRCLE = 2, SHAPE_NONE = 3 };

// cone: a = radius px, b = cosine of the half angle in 1/256 (-256 = full circle);
// box: a = length px along the direction, b = half width px;
// circle: a = distance of the centre along the direction px, b = radius px;
// none: the weapon shoots; it contains nothing.
struct AttackShape {
  int32_t type = SHAPE_NONE;
  int32_t a = 0;
  int32_t b = 0;
  friend constexpr bool operator==(AttackShape, AttackShape) = default;
};

struct WeaponStep {
  uint64_t hits = 0;  // most mobs one swing may hit; for arrows their pierce
  AttackShape shape{};
  int32_t damage_pct = 0;
  int32_t knockback_px = 0;
  int32_t interval_pct = 0;  // the next attack's interval as a percent of the attack interval
};

// Combo kinds: cycle the three steps, always step 0 (charged weapons), ramp to step 2 and stay, step 0.
inline constexpr uint8_t kComboCycle = 0;
inline constexpr uint8_t kComboCharged = 1;
inline constexpr uint8_t kComboRamp = 2;
inline constexpr uint8_t kComboSingle = 3;

struct WeaponDef {
  std::array<WeaponStep, 3> steps{};
  std::string_view name;
  uint64_t shown_hits = 0;
  int32_t base_damage = 0;
  int32_t base_interval = 0;
  int32_t crit_pct = 0;
  uint8_t combo_kind = 0;
  uint8_t charge_ticks = 0;
};

namespace weapon_rows {
constexpr AttackShape cone(int32_t r, int32_t cos) { return {SHAPE_CONE, r, cos}; }
constexpr AttackShape box(int32_t len, int32_t half) { return {SHAPE_BOX, len, half}; }
constexpr AttackShape circle(int32_t at, int32_t r) { return {SHAPE_CIRCLE, at, r}; }
inline constexpr AttackShape kShoots{SHAPE_NONE, 0, 0};
inline constexpr WeaponStep kSpearStep{5, box(58, 6), 100, 9, 100};
}  // namespace weapon_rows

inline constexpr std::array<WeaponDef, kWeaponCount> kWeapons = [] {
  using namespace weapon_rows;
  return std::array<WeaponDef, kWeaponCount>{{
      {{{{2, cone(20, 160), 100, 4, 100}, {2, cone(20, 160), 100, 4, 100}, {4, cone(23, 40), 200, 12, 150}}},
       "Fists", 2, 14, 6, 0, kComboCycle, 0},
      {{{{5, cone(32, 66), 100, 6, 100}, {5, cone(32, 66), 100, 6, 100}, {8, cone(30, -256), 130, 10, 160}}},
       "Sword", 5, 20, 10, 5, kComboCycle, 0},
      {{{{5, circle(14, 18), 70, 6, 100}, {8, circle(16, 26), 120, 12, 100}, {14, circle(18, 38), 220, 20, 120}}},
       "Hammer", 5, 36, 12, 0, kComboCharged, 24},
      {{{kSpearStep, kSpearStep, kSpearStep}}, "Spear", 5, 24, 12, 5, kComboSingle, 0},
      {{{{2, cone(20, 196), 100, 2, 100}, {2, cone(20, 196), 100, 2, 75}, {2, cone(21, 180), 100, 3, 50}}},
       "Dagger", 2, 14, 7, 10, kComboRamp, 0},
      {{{{1, kShoots, 70, 3, 100}, {2, kShoots, 120, 5, 100}, {3, kShoots, 230, 9, 100}}},
       "Bow", 1, 18, 8, 10, kComboCharged, 18},
  }};
}();

// The weapon row of a class; a class of 6 or more is fatal.
const WeaponDef& weapon_def(uint8_t weapon_class);

// The attack timing of one tick of a present, standing player (combos, charge and interval).
AttackIntent update_attack(PlayerSlot& s, const PlayerInput& input, const DerivedStats& stats);

// The shape widened by n steps (multishot and dodge attacks); a negative n counts as 0.
AttackShape grown(AttackShape shape, int32_t n);
// Whether a target (dx, dy) units from the attacker with body radius `extra` units lies inside the shape
// pointed along `dir` (length 256).
bool contains(AttackShape shape, int32_t dx, int32_t dy, Vec2 dir, int32_t extra);
// The same for a 6 px body.
bool contains_body(AttackShape shape, int32_t dx, int32_t dy, Vec2 dir);

// Damage of one melee hit: the step's percent of the weapon damage, 150 % for a dodge attack, rounded.
int32_t melee_damage(int32_t damage_pct, bool dodge, int32_t weapon_damage);
// The spear's tip damage from the plain damage.
int32_t tip_damage(int32_t damage);
// Direction of arrow j of a volley along d: 0 straight, then one turn each way per pair.
Vec2 arrow_direction(Vec2 d, uint32_t j);
// FX_STRIKE's direction value: one byte per component, each component / 2 + 128 held within 0..255.
int32_t pack_strike_direction(Vec2 d);
Vec2 unpack_strike_direction(int32_t b);

// The weapon phase of the tick: every player's attack intent of this tick, in slot order.
void phase_weapons(World& w);

}  // namespace zun
