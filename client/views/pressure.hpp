#pragma once
// How the awake monsters press on one player.
#include <cstddef>

#include "client/horde.hpp"

namespace zun {

Pressure measure_pressure(const World& w, size_t slot);

}  // namespace zun
