#include "sim/player/seams.hpp"

#include "sim/world/world.hpp"

namespace zun {}  // namespace zun
