#pragma once
// The local player's input: axis bytes, aim quantisation, the fire countdown and `set_input`.
#include <cstdint>
#include <utility>

#include "client/horde.hpp"

namespace zun {

// A component clamped to -1..1, times 127, rounded half away from zero; NaN and infinity count as 0.
int8_t axis_byte(double v);
// The aim direction as two values in -7..7 (the larger one +-7), (0, 0) for a zero or tiny aim.
std::pair<int8_t, int8_t> quantise_aim(double x, double y);
// Ticks a fire press stays on: 7 without a world, 2 for hammer and bow, else the attack interval (<= 255).
uint8_t fire_countdown(const Horde& h);
void set_input(Horde& h, zx::Vector2 v, zx::Vector2 aim, bool fire, int64_t presses);
void disconnect(Horde& h);

}  // namespace zun
