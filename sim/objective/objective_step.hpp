#pragma once
// Objective progress during play, and the exit gate it controls.
#include <array>
#include <cstdint>

#include "sim/world/world.hpp"

namespace zun {

// The current count toward the plan's need (need itself once done).
uint32_t objective_progress(const World& w);

// Up to three world positions (units) the objective points at.
struct ObjectiveMarkers {
  std::array<Vec2, 3> at{};
  uint8_t count = 0;
};
ObjectiveMarkers objective_markers(const World& w);

// One tick of progress; nothing in the town, an open-field world or once met. When the count reaches
// the need the objective is done: quests of kind 2 advance and the stairs-open event is pushed.
void step_objective(World& w);
// Phase 26: objective progress.
void phase_objective(World& w);

// The stairs let the party down: always in the town and in an open-field world, else once the floor's
// objective is done.
bool stairs_unsealed(const World& w);

}  // namespace zun
