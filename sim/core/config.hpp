#pragma once
#include <cstdint>

namespace zun {

// Creation parameters of a world; copied into it and never changed afterwards.
struct SimConfig {
  uint64_t obstacles = 0;
  uint64_t mob_count = 0;
  uint64_t seed = 0;
  uint32_t width_px = 0;
  uint32_t height_px = 0;
  uint32_t start_depth = 0;
  uint8_t debug_boons = 0;
  uint8_t debug_loot = 0;
  uint8_t open_field = 0;

  friend constexpr bool operator==(const SimConfig&, const SimConfig&) = default;
};

}  // namespace zun
