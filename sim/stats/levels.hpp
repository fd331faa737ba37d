#pragma once
// The experience curve. A level is never stored: every user derives it from the experience it holds.
// Level L -> L + 1 costs L * (10L + 30); level 60 is the cap.
#include <cstdint>

namespace zun {

inline constexpr uint32_t kMaxLevel = 60;

// Experience to stand at `level` (clamped to the cap); 0 below level 2.
uint32_t xp_threshold(uint32_t level);
// Largest level in 1..60 whose threshold is at most `xp`.
uint32_t level_of(uint32_t xp);
uint32_t xp_into_level(uint32_t xp);
// 30 % of the current level's span: the price of a revive in place.
uint32_t level_span_cut(uint32_t xp);
bool can_pay_span_cut(uint32_t xp);
// How many glyphs a player may have placed: level + the rank of the fame points + 6.
uint32_t glyph_capacity(uint32_t xp, uint32_t fame);

}  // namespace zun
