#pragma once
// The floor boss's fight state and its pending hazards.
#include <array>
#include <cstddef>
#include <cstdint>

namespace zun {

inline constexpr size_t kBossHazards = 40;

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

}  // namespace zun
