/*
 * Supplies two operations that do nothing and leave the world unchanged.
 */
#include "sim/world/pending_calls.hpp"

#include "sim/core/check.hpp"
#include "sim/world/world.hpp"

namespace zun::pending {

void refresh_build(World&, uint8_t) {}
void grant_level_boons(World&, uint8_t) {}

}  // namespace zun::pending
