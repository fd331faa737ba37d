#pragma once
// The stat sheet and the gear totals, shown by the loot view's groups.
#include "client/horde.hpp"

namespace zun {

zx::Array stat_sheet(const Horde& h);
zx::PackedInt32Array gear_totals(const Horde& h);

}  // namespace zun
