#pragma once
// A lasting skill effect on the ground or in flight (bolts, storms, traps, minions).
#include <cstddef>
#include <cstdint>

namespace zun {

inline constexpr size_t kMaxZones = 64;
inline constexpr uint8_t kZoneFromEcho = 255;  // `echoes` of a zone made during an echo replay

struct Zone {
  int32_t x = 0;
  int32_t y = 0;
  int32_t vx = 0;
  int32_t vy = 0;
  int32_t damage = 0;
  int32_t health = 0;
  uint16_t life = 0;
  uint16_t age = 0;
  uint8_t owner = 0;
  uint8_t timer = 0;
  uint8_t side = 0;
  uint8_t echoes = 0;
  uint8_t skill = 0;
  uint8_t kind = 0;  // 0..11
  friend constexpr bool operator==(const Zone&, const Zone&) = default;
};

}  // namespace zun
