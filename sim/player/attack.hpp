#pragma once
// The weapon attack a player's step asks for; the weapon phase of the same tick consumes it.
#include <cstdint>

namespace zun {

inline constexpr uint8_t kAttackMade = 0;
inline constexpr uint8_t kAttackWhileDodging = 1;
inline constexpr uint8_t kNoAttack = 2;

struct AttackIntent {
  int32_t dir_x = 0;  // length 256
  int32_t dir_y = 0;
  uint8_t combo = 0;  // 0..2
  uint8_t kind = kNoAttack;
  friend constexpr bool operator==(const AttackIntent&, const AttackIntent&) = default;
};

}  // namespace zun
