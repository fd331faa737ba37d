#pragma once
// The cursed chest, the floor event of a dungeon floor: a standing player's interaction curses it, waves
// of monsters pour out around it for 20 seconds, then it opens and rewards the party.
#include <cstdint>

#include "sim/core/fixed.hpp"

namespace zun {

struct World;

inline constexpr uint32_t kCurseTicks = 600;
inline constexpr uint32_t kWaveEveryTicks = 60;
inline constexpr uint32_t kWaveBaseMobs = 4;
inline constexpr uint32_t kWaveExtraMobsMax = 10;
inline constexpr int32_t kWaveRingMin = 130 * kUnitsPerPixel;  // the ring's inner radius, in units
inline constexpr uint32_t kWaveRingSpanPx = 40;                 // 130..169 px
inline constexpr int64_t kChestReach2 = 44302336;               // 26 px, squared units
inline constexpr uint32_t kChestGoldPerFloor = 40;
inline constexpr int32_t kChestWakeRadiusPx = 170;

// Mobs in one wave on a floor.
constexpr uint32_t chest_wave_size(uint32_t floor) {
  return kWaveBaseMobs + (floor / 3 < kWaveExtraMobsMax ? floor / 3 : kWaveExtraMobsMax);
}

// The chest's tick, run by the floor-flow phase after the stairs and the portal. Nothing without a chest.
void step_chest(World& w);

}  // namespace zun
