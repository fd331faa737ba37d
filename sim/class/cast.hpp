#pragma once
// Class skill casting: the cast phase, `cast_skill` and its dispatch, the numbers every skill shares and
// the target-gathering and pushing helpers only class skills use.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/core/fixed.hpp"

namespace zun {

struct World;

// The point and direction (length 256) of an echoed cast.
struct CastAt {
  int32_t x = 0;
  int32_t y = 0;
  int32_t dx = 0;
  int32_t dy = 0;
};

// Casts skill s for player p: from the bar (no `at`: the player's position and normalised aim) or as an
// echo at the given point and direction. Ids above 38 and passives push only their cast event.
void cast_skill(World& w, uint8_t p, uint8_t s, std::optional<CastAt> at = std::nullopt);
// Tick phase 10: every bar slot a standing player set in its cast mask is cast, then its echo queued.
void phase_casts(World& w);

// ---- shared numbers ----

// Floor scale S = 20 x max(floor, 1) + 80 percent.
int64_t floor_scale_pct(uint32_t floor);
// fb(k) = max(k, S x k / 100): never below k.
int32_t floor_base(uint32_t floor, int32_t k);
// X = max(4, (100 x max(floor, 1) + 400) / 125).
int32_t floor_x(uint32_t floor);
// The direction rotated by a (cos, sin) pair over 256.
Vec2 rotate256(int32_t dx, int32_t dy, int32_t cos, int32_t sin);
// The caster's rune form of skill s (0 for ids past the table).
uint8_t rune_of(const World& w, uint8_t p, uint32_t s);
// The player's aim as a 256-vector, (256, 0) when there is none.
Vec2 aim_of(const World& w, uint8_t p);

// ---- target helpers ----

// Living mobs within r px with a clear line, nearest first, whose offset o satisfies o.d >= |o| x c / 1.
std::vector<uint32_t> mobs_in_cone(const World& w, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t r,
                                   int32_t c);
// Living mobs within w px (+6) of the segment, by ascending row.
std::vector<uint32_t> mobs_on_segment(const World& w, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t dx,
                                      int32_t dy, int32_t width);
// The Charge path: 4 px steps, at most d / 4, stopping before leaving the map rectangle or a non-free tile.
Vec2 walk_line(const World& w, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t d);
// Like walk_line, but over at most `steps` steps and stopping only before wall tiles.
Vec2 walk_to_wall(const World& w, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t steps);

// ---- effects ----

// Shield Bash's shove: living non-boss mobs within 70 px in the 90-degree cone move 24 px away.
void push_cone(World& w, int32_t x, int32_t y, int32_t dx, int32_t dy);
// Whirlwind's sweep: Cyclone (r 1) pulls, otherwise a 6 px knock-back; Bloodspin (r 2) heals per mob hit.
void whirl_mobs(World& w, uint8_t p, int32_t x, int32_t y, int32_t radius, uint8_t r, uint32_t n);
// Heals a standing player; FX_HEAL by `healer` when health was missing.
void heal_player(World& w, uint8_t p, int32_t amount, uint8_t healer);
// Heals every standing player within r px of (x, y) by up to `amount` (events by `healer`).
void heal_players_near(World& w, uint8_t healer, int32_t x, int32_t y, int32_t r, int32_t amount);
// Moves the listed living non-boss mobs three quarters sideways off the line, one quarter forward.
void push_aside(World& w, std::span<const uint32_t> mobs, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t d);
// A single mob's damage over time: raised to t when below it, owned by p, booked as skill s.
void afflict_mob(World& w, uint32_t m, uint8_t t, uint8_t p, uint8_t s);
// Chill at least t on a living mob.
void chill_mob(World& w, uint32_t m, uint8_t t);
// The living mobs within r px (at most 1024, no line test) each raised to t ticks of skill s's poison.
void afflict_near(World& w, int32_t x, int32_t y, int32_t r, uint8_t t, uint8_t p, uint8_t s);

}  // namespace zun
