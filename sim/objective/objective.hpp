#pragma once
// The floor objective: the plan chosen when a floor is generated, and the running progress of the
// current floor. The done flag is what unseals the stairs.
#include <array>
#include <cstdint>

#include "sim/core/fixed.hpp"

namespace zun {

enum ObjectiveKind : uint8_t {
  OBJ_WARDEN = 0,
  OBJ_HORDE = 1,
  OBJ_WARDS = 2,
  OBJ_KEYS = 3,
  OBJ_CURSE = 4,
};

// The default plan is the met-at-once Horde objective of the town and of empty floors.
struct ObjectivePlan {
  std::array<Vec2, 3> positions{{{-1, -1}, {-1, -1}, {-1, -1}}};  // ward tiles
  uint32_t need = 0;
  std::array<uint16_t, 3> target_rows{};  // the Warden or boss first, or the three key carriers
  uint8_t kind = OBJ_HORDE;
  uint8_t boss_mode = 0;  // 0 none, 1 the boss of a tenth floor, 2 the great boss of a 25th

  // The boss designation other modules read.
  uint8_t boss_tier() const { return boss_mode; }
  uint16_t boss_row() const { return target_rows[0]; }
  friend constexpr bool operator==(const ObjectivePlan&, const ObjectivePlan&) = default;
};

// A ward's fill 0..75, or a key's state (0 carried, 1 lying at x, y, 2 taken).
struct ObjectiveSlot {
  uint8_t state = 0;
  int32_t x = 0;
  int32_t y = 0;
  friend constexpr bool operator==(const ObjectiveSlot&, const ObjectiveSlot&) = default;
};

inline constexpr uint8_t kKeyCarried = 0;
inline constexpr uint8_t kKeyLying = 1;
inline constexpr uint8_t kKeyTaken = 2;
inline constexpr uint8_t kWardLit = 75;

struct ObjectiveState {
  uint64_t kills_at_start = 0;  // the world's kill count when the floor began
  std::array<ObjectiveSlot, 3> slots{};
  bool done = false;         // the stairs are open
  bool target_slain = false; // Warden or boss counted dead; for the Curse, the chest outlasted

  // What every floor change does.
  void reset(uint64_t kill_count) { *this = ObjectiveState{kill_count, {}, false, false}; }
  friend constexpr bool operator==(const ObjectiveState&, const ObjectiveState&) = default;
};

}  // namespace zun
