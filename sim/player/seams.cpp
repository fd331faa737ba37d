#include "sim/player/seams.hpp"

#include "sim/world/world.hpp"

namespace zun {

void relic_shock_strike(World&, uint8_t, int32_t, int32_t) {}

}  // namespace zun
