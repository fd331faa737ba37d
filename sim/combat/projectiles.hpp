#pragma once
// Player bolts and mob spit: fixed tables of parallel columns; a slot is free while its life is 0.
#include <array>
#include <cstddef>
#include <cstdint>

namespace zun {

inline constexpr size_t kBoltSlots = 192;
inline constexpr size_t kSpitSlots = 96;
inline constexpr uint32_t kNoMobHit = 0xFFFFFFFFu;

inline constexpr uint8_t BOLT_FIREBALL = 1;
inline constexpr uint8_t BOLT_ARROW = 2;

struct BoltTable {
  std::array<int32_t, kBoltSlots> x{};
  std::array<int32_t, kBoltSlots> y{};
  std::array<int32_t, kBoltSlots> prev_x{};
  std::array<int32_t, kBoltSlots> prev_y{};
  std::array<int32_t, kBoltSlots> vx{};
  std::array<int32_t, kBoltSlots> vy{};
  std::array<int16_t, kBoltSlots> life{};
  std::array<uint8_t, kBoltSlots> owner{};
  std::array<uint8_t, kBoltSlots> pierce{};
  std::array<std::array<uint32_t, 3>, kBoltSlots> hits{};  // mob rows already hit
  std::array<uint8_t, kBoltSlots> kind{};
  std::array<uint8_t, kBoltSlots> source{};  // damage-meter row of what the hit counts as

  // Every column 0, every hit list empty.
  static BoltTable make() {
    BoltTable t;
    for (auto& h : t.hits) h = {kNoMobHit, kNoMobHit, kNoMobHit};
    return t;
  }
  friend bool operator==(const BoltTable&, const BoltTable&) = default;
};

// The spit table of the mobs' tactics.
struct TacticsState {
  std::array<int32_t, kSpitSlots> x{};
  std::array<int32_t, kSpitSlots> y{};
  std::array<int32_t, kSpitSlots> vx{};
  std::array<int32_t, kSpitSlots> vy{};
  std::array<uint8_t, kSpitSlots> life{};
  std::array<int32_t, kSpitSlots> damage{};
  friend bool operator==(const TacticsState&, const TacticsState&) = default;
};

}  // namespace zun
