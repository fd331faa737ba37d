#pragma once
// A floor the party left by its portal, kept so that it can come back to it.
#include <cstdint>

#include "sim/mobs/mob_table.hpp"

namespace zun {

inline constexpr uint32_t kHoldTicks = 54000;  // 30 minutes

struct HeldFloor {
  MobTable mobs;
  uint32_t floor = 0;
  uint32_t expiry = 0;  // tick at which the hold is given up
  friend bool operator==(const HeldFloor&, const HeldFloor&) = default;
};

}  // namespace zun
