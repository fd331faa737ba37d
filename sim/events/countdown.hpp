#pragma once
// The world countdown of a floor's cursed chest.
#include <cstdint>

namespace zun {

inline constexpr uint8_t kCountdownIdle = 0;
inline constexpr uint8_t kCountdownCursed = 1;
inline constexpr uint8_t kCountdownSpent = 2;

struct Countdown {
  uint32_t deadline = 0;  // meaningful while cursed
  uint16_t wave = 0;      // meaningful while cursed
  uint8_t phase = kCountdownIdle;
  friend constexpr bool operator==(const Countdown&, const Countdown&) = default;
};

}  // namespace zun
