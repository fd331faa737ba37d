#pragma once
// The solo debug settings that change the world: the class build (`debug_class`, `debug_bar`,
// `debug_points`) and the gear list (`debug_gear`). Each reports whether it changed the world.
#include "client/horde.hpp"

namespace zun {

bool apply_debug_gear(Horde& h, World& w);
bool apply_debug_build(Horde& h, World& w);

}  // namespace zun
