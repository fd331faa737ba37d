#pragma once
// UI events: world values watched tick by tick and the queue `take_events` drains.
#include <cstdint>

#include "client/horde.hpp"

namespace zun {

struct UiWatch {
  uint32_t tick = 0;
};

// Derives this tick's events from the world and the watch of the previous tick.
void derive_ui_events(Horde& h);

}  // namespace zun
