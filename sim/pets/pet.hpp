#pragma once
// A player's pet: it follows its player with a little bob, fetches the player's own ground loot once
// hatched, sulks when kept in the town and is cheered up by petting. Growth comes from kills.
#include <array>
#include <cstdint>

namespace zun {

struct World;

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

inline constexpr uint16_t kPetStartMood = 800;
inline constexpr uint16_t kPetMaxMood = 1000;
inline constexpr uint16_t kPetSulkMood = 300;  // sulking below this
inline constexpr uint16_t kPettingMood = 200;
inline constexpr uint8_t kPettingCooldown = 15;
inline constexpr int32_t kPetLeashPx = 360;

// Per line 0..4: percent of speed and of fetch reach.
inline constexpr std::array<int32_t, 5> kPetLineSpeedPct = {100, 130, 100, 115, 100};
inline constexpr std::array<int32_t, 5> kPetLineReachPct = {100, 100, 130, 115, 100};
// Per stage 0..3: speed in px per second and fetch reach in px.
inline constexpr std::array<int32_t, 4> kPetStageSpeed = {150, 170, 220, 270};
inline constexpr std::array<int32_t, 4> kPetStageReach = {0, 120, 170, 220};

// The follow bob in px at a tick.
int32_t pet_bob(uint32_t tick);
// Step length in units a tick and fetch reach in px of a pet's stage and line (out-of-range values fatal).
int32_t pet_step_units(uint8_t stage, uint8_t line);
int32_t pet_reach_px(uint8_t stage, uint8_t line);

// Whether player p may pet its pet now (town only, hatched pet, not at a place the interact button
// serves first). p of 6 or more is fatal.
bool can_pet(const World& w, uint8_t p);

// The pet phase of the tick, slots 0..5 in order.
void step_pets(World& w);
void phase_pets(World& w);

}  // namespace zun
