#pragma once
// A player's pet, grown by the player's kills.
#include <cstdint>

namespace zun {

struct Pet {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t stage_kills = 0;
  uint32_t melee_kills = 0;
  uint32_t bow_kills = 0;
  uint32_t other_kills = 0;
  uint32_t neglect = 0;
  int32_t prev_x = 0;
  int32_t prev_y = 0;
  uint16_t mood = 0;          // 0..1000; sulking below 300
  uint16_t fetch_target = 0;  // ground-loot index + 1; 0 none
  uint8_t stage = 0;          // 0 egg .. 3
  uint8_t pet_cooldown = 0;
  uint8_t line = 0;  // 0 until stage 2; 1 melee, 2 bow, 3 other, 4 neglected
  bool exists = false;
  friend constexpr bool operator==(const Pet&, const Pet&) = default;
};

}  // namespace zun
