#pragma once
// The damage meter: per player, one row per hit source (weapon, 19 boons, 51 skills, 10 reactions).
#include <array>
#include <cstddef>
#include <cstdint>

namespace zun {

inline constexpr size_t kMeterRows = 81;
using MeterTable = std::array<std::array<uint32_t, kMeterRows>, 6>;

}  // namespace zun
