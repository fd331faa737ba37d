#pragma once
// Per-player boon state: levels, the open offer, banked picks, evolutions and the boon abilities' records.
#include <array>
#include <cstdint>

namespace zun {

inline constexpr int kBoonCount = 19;
inline constexpr int kEvolutionCount = 4;
inline constexpr int kBeeCount = 5;
inline constexpr int kBandBurstSlots = 32;
inline constexpr uint8_t kNoCard = 255;
inline constexpr uint8_t kEvolutionCard = 100;  // card 100 + e offers evolution e

struct Bee {
  int32_t x = 0;
  int32_t y = 0;
  int32_t vx = 0;
  int32_t vy = 0;
  int32_t target = -1;  // mob row, -1 none
  uint8_t sting_cooldown = 0;
  uint8_t active = 0;
  friend bool operator==(const Bee&, const Bee&) = default;
};

struct BeeScratch {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const BeeScratch&, const BeeScratch&) = default;
};

struct QueuedBurst {
  uint32_t due = 0;  // tick, 0 = free
  int32_t x = 0;
  int32_t y = 0;
  int32_t origin_x = 0;
  int32_t origin_y = 0;
  uint8_t generation = 0;
  friend bool operator==(const QueuedBurst&, const QueuedBurst&) = default;
};

struct BoonState {
  std::array<Bee, kBeeCount> bees{};
  std::array<BeeScratch, kBeeCount> ability_scratch{};  // not in snapshots
  std::array<QueuedBurst, kBandBurstSlots> band_bursts{};  // not in snapshots
  std::array<uint16_t, kBoonCount> cooldowns{};
  uint16_t leech_remainder = 0;
  std::array<uint8_t, kBoonCount> levels{};
  std::array<uint8_t, 3> offer{kNoCard, kNoCard, kNoCard};
  uint8_t banked = 0;
  uint8_t offers_rolled = 0;
  uint8_t damage_remainder = 0;
  uint8_t evolutions = 0;
  uint8_t rerolls = 1;
  uint8_t offer_timer = 0;
  uint8_t milestone = 0;

  // The state of a player starting a run: the defaults above.
  static constexpr BoonState fresh() { return BoonState{}; }

  bool offer_open() const { return offer[0] != kNoCard; }
  // First evolution not yet taken whose boon pair qualifies, 255 when none.
  uint8_t available_evolution() const;

  friend bool operator==(const BoonState&, const BoonState&) = default;
};

}  // namespace zun
