/*
 * Scans evolutions in table order, so when several qualify the lowest index is returned before any
 * later one.
 */
#include "sim/boons/boon_state.hpp"

#include "sim/boons/boon_table.hpp"

namespace zun {

uint8_t BoonState::available_evolution() const {
  for (uint8_t e = 0; e < kEvolutionCount; ++e) {
    if ((evolutions >> e) & 1) continue;
    const EvolutionRow& row = kEvolutions[e];
    if (levels[row.first] >= 5 && levels[row.second] >= 1) return e;
  }
  return 255;
}

}  // namespace zun
