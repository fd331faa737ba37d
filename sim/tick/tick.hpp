#pragma once
// One tick of the game: the phases in their order, each from the module that owns it, and the phases
// that only orchestrate (tick start, joins and leaves, buttons, players, pastimes). It sits above every
// concept it calls; nothing below it calls up into it.
#include <cstdint>
#include <span>

#include "sim/character/saved.hpp"
#include "sim/core/config.hpp"
#include "sim/core/input.hpp"
#include "sim/world/world.hpp"

namespace zun {

// Advances the world by one tick.
void step(World& w, const TickInput& input);
// A world from `config` stepped once per input, digested.
uint64_t replay_inputs(const SimConfig& config, std::span<const TickInput> inputs);

// The phases this module owns (the others are in their modules' headers), in step order.
void phase_tick_start(World& w);
void phase_joins_leaves(World& w, const TickInput& input);
void phase_buttons(World& w, const TickInput& input);
void phase_players(World& w, const TickInput& input);
// Phase 28: fishing, the gamble and the quest board.
void phase_pastimes(World& w);

// Takes over a decoded, repaired saved character into slot p (join step 8), then refreshes gear, build
// and stats; the player starts at full health.
void load_saved_character(World& w, uint8_t p, SavedCharacter c);

}  // namespace zun
