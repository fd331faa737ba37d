#pragma once
// The damage meter: per player, one row per hit source (weapon, 19 boons, 51 skills, 10 reactions).
#include <array>
#include <cstddef>
#include <cstdint>

namespace zun {

inline constexpr size_t kMeterRows = 81;
using MeterTable = std::array<std::array<uint32_t, kMeterRows>, 6>;

// The 0xRRGGBB colour a meter row's source is shown in: kind 1 a boon, 2 a skill, 3 a reaction, by id.
// The weapon (kind 0), other kinds and ids past their table take the weapon's colour.
uint32_t meter_row_colour(uint8_t kind, uint8_t id);

}  // namespace zun
