#pragma once
// The solo debug settings that change the world: the class build (`debug_class`, `debug_bar`,
// `debug_points`) and the gear list (`debug_gear`), applied to player slot 0. Each reports whether it
// changed the world.
#include <cstdint>
#include <string_view>

#include "client/horde.hpp"

namespace zun {

// The class build of a skill-bar text; applied while slot 0 has spent at most 3 points.
bool apply_debug_build(World& w, int32_t debug_class, std::string_view bar, int32_t debug_points);
// The items of a gear-list text, each equipped while slot 0 wears none of its base. The memo keeps what the
// text came to, so the same text on the same equipment does no work.
bool apply_debug_gear(World& w, std::string_view text, DebugGearMemo& memo);

// The node's settings, as the physics tick applies them.
bool apply_debug_gear(Horde& h, World& w);
bool apply_debug_build(Horde& h, World& w);

}  // namespace zun
