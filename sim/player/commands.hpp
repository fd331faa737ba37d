#pragma once
// One-shot commands (both families) and boon card picks. Each command acts once per sequence number:
// the engine side repeats it over several ticks and the per-slot repeat filter drops the repeats.
#include <cstdint>

#include "sim/core/input.hpp"
#include "sim/world/world.hpp"

namespace zun {

inline constexpr uint8_t kOfferPickTimer = 20;

// The repeat filter: true (and the sequence kept) when s is a new, non-zero sequence for slot p.
bool take_sequence(World& w, uint8_t p, uint8_t seq);

// A character-build command for slot p that has passed the filter.
void apply_build_command(World& w, uint8_t p, const BuildCommand& c);

// Boon card pick of slot p from the buttons it pressed this tick; the phase runs it for every slot.
void pick_boon_card(World& w, uint8_t p);

// Phase 4: commands of both families.
void phase_commands(World& w, const TickInput& input);
// Phase 5: boon card picks.
void phase_boon_picks(World& w, const TickInput& input);

}  // namespace zun
