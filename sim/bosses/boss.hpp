#pragma once
// The floor boss: its fight state and pending hazards, the move table, the behaviour the mob step runs for
// the boss row, and the boss phase of the tick (waking, the second phase, the hazards).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sim/core/fixed.hpp"
#include "sim/core/tags.hpp"

namespace zun {

struct World;

inline constexpr size_t kBossHazards = 40;

inline constexpr uint8_t BOSS_GRAVEWRIGHT = 10;
inline constexpr uint8_t BOSS_MIRE_QUEEN = 11;
inline constexpr uint8_t BOSS_EMBER_TYRANT = 12;

// Moves; the unnamed ones are only numbers to the engine.
inline constexpr uint8_t BOSS_MOVE_ROAR = 1;
inline constexpr uint8_t kMoveGraveBlast = 2;
inline constexpr uint8_t kMoveBoneRain = 3;
inline constexpr uint8_t BOSS_MOVE_RAISE = 4;
inline constexpr uint8_t kMoveDeathRings = 5;
inline constexpr uint8_t kMoveBogBlast = 6;
inline constexpr uint8_t BOSS_MOVE_SPIT_FAN = 7;
inline constexpr uint8_t BOSS_MOVE_LEAP = 8;
inline constexpr uint8_t BOSS_MOVE_BROOD = 9;
inline constexpr uint8_t BOSS_MOVE_SPIT_RING = 10;
inline constexpr uint8_t kMoveFlameRays = 11;
inline constexpr uint8_t BOSS_MOVE_GORE = 12;
inline constexpr uint8_t kMoveEmberRain = 13;

// Hazard kinds.
inline constexpr uint8_t kHazardDisc = 0;
inline constexpr uint8_t kHazardRing = 1;
inline constexpr uint8_t kHazardLine = 2;
inline constexpr uint8_t kHazardRise = 3;

// Boss tiers of the floor's designation.
inline constexpr uint8_t kBossHerald = 1;
inline constexpr uint8_t kBossFull = 2;

inline constexpr uint16_t kBossWakeCooldown = 30;
inline constexpr uint16_t kBossReturnCooldown = 46;  // after a return to a held floor
inline constexpr uint16_t kMaxRaised = 60;
inline constexpr uint32_t kMaxLivingAdds = 12;

// Tag of the keyed value each move start draws its stream from.
inline constexpr uint64_t kBossMoveTag = purpose_tag("boss.move");

struct BossHazard {
  int32_t x = 0;
  int32_t y = 0;
  int32_t a = 0;  // disc radius, ring outer radius or line length, in units
  int32_t b = 0;  // ring width or line half-width
  int32_t damage = 0;
  int16_t dx = 0;  // line direction, length 256
  int16_t dy = 0;
  uint8_t kind = 0;  // 0 disc, 1 ring, 2 line, 3 rise
  uint8_t ticks_left = 0;  // 0 = free slot
  uint8_t total_ticks = 0;
  uint8_t extra = 0;  // mob kind a rise raises
  friend constexpr bool operator==(const BossHazard&, const BossHazard&) = default;
};

struct BossState {
  std::array<BossHazard, kBossHazards> hazards{};
  int32_t max_hp = 0;
  int32_t aim_x = 0;  // during a gore: the gore speed
  int32_t aim_y = 0;
  uint16_t move_timer = 0;
  uint16_t move_tick = 0;
  uint16_t cooldown = 0;
  uint16_t close_cooldown = 0;
  uint16_t sequence = 0;
  int16_t dir_x = 0;
  int16_t dir_y = 0;
  uint16_t raised = 0;
  uint8_t second_phase = 0;
  uint8_t move = 0;
  uint8_t woken = 0;
  friend bool operator==(const BossState&, const BossState&) = default;
};

// Ticks a move lasts; 0 for a value that names no move.
uint16_t boss_move_duration(uint8_t move);

// The views' name and title of a boss kind (10..12) in a tier (1 herald, else the full boss); empty for
// another kind.
std::string_view boss_name(uint8_t kind, uint8_t tier);
std::string_view boss_title(uint8_t kind, uint8_t tier);

// The floor has a boss whose row is alive and of a boss kind.
bool boss_alive(const World& w);
// Row m is the floor's living boss.
bool is_boss_row(const World& w, size_t m);
// The boss's damage base on the current floor (floor scale and Brittle Horde, no elite factor).
int32_t boss_damage_base(const World& w, uint8_t kind);

// Puts a hazard into the lowest free slot (ticks clamped to 1..255); all 40 busy drops it.
void add_hazard(World& w, uint8_t kind, int32_t x, int32_t y, int32_t a, int32_t b, int32_t dx, int32_t dy,
                int32_t ticks, int32_t damage, uint8_t extra);

// Movement style 3: the velocity of a boss-kind row, given the squared distance from its start position to
// its target and the ordinary chase velocity.
Vec2 boss_velocity(const World& w, int64_t target_d2, Vec2 chase);
// The boss behaviour for the boss row after its move: (bx, by) its new position, (tx, ty) its target's.
void boss_behaviour(World& w, size_t row, int32_t bx, int32_t by, int32_t tx, int32_t ty, bool frozen);

// Whether a player at (px, py) lies in the hazard's shape (6 px margin).
bool hazard_contains(const BossHazard& h, int32_t px, int32_t py);

// The boss phase of the tick: the wake and phase check, then the hazards.
void step_boss(World& w);
void phase_boss(World& w);

// The boss's death: every hazard freed and the move stopped.
void boss_death_reset(BossState& b);
// The debug action: the living boss takes a weapon hit of slot 0 for its hit points + 1.
void debug_kill_boss(World& w);

}  // namespace zun
