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
inline constexpr uint8_t BOLT_ARROW_CHARGED = 3;  // bow step 1
inline constexpr uint8_t BOLT_ARROW_FULL = 4;     // bow step 2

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

struct World;

// Where spawn_bolt put a bolt; slot 192 when every slot was taken.
struct BoltSpawn {
  bool placed = false;
  uint32_t slot = kBoltSlots;
};

// Flight speed (units per tick) and life (ticks) of a bolt kind; a kind outside 1..4 flies 3584 units a
// tick for 18 ticks.
int32_t bolt_speed(uint8_t kind);
int16_t bolt_life(uint8_t kind);

// Places a bolt of player `owner` in the lowest free slot, flying along (dir_x, dir_y) (length 256). With
// `secondary` the bolt's hits count as source `source_id` + 1 (a boon), else as the weapon.
BoltSpawn spawn_bolt(World& w, uint8_t owner, int32_t x, int32_t y, int32_t dir_x, int32_t dir_y, uint8_t kind,
                     bool secondary, uint8_t source_id);
// Places a spit glob in the lowest free slot; a full table drops it without an event.
void spawn_spit(World& w, int32_t x, int32_t y, int32_t dir_x, int32_t dir_y, int32_t damage);
// Detonates the fireball in slot s (burn, blast, knock-back, Inferno's three small bursts) and frees it.
void burst_fireball(World& w, uint32_t s);

// Bolt flight: walls and secret walls, fireball bursts, arrow hits with pierce.
void phase_bolts(World& w);
// Spit flight: walls, then the first player in reach.
void phase_spits(World& w);

}  // namespace zun
