#pragma once
// The boons that act by themselves every tick: the bees, the fairy, the eight timed casts and the Fireband
// and Iceband bursts; and the numbers each boon shows in its description.
#include <array>
#include <cstdint>
#include <string>

#include "sim/boons/boon_table.hpp"
#include "sim/core/tags.hpp"

namespace zun {

struct World;

// The timed boons in the order they are tried each tick.
inline constexpr std::array<uint8_t, 8> kCastBoons = {kBoonFireball,  kBoonChainLightning, kBoonStaticField,
                                                      kBoonMindBeam,  kBoonPulseWave,      kBoonFlamethrower,
                                                      kBoonArcticWind, kBoonShrooms};

// At most this many band bursts go off in one tick; the rest wait for later ticks.
inline constexpr uint32_t kBurstsPerTick = 24;

inline constexpr uint64_t kBeeWobbleTag = purpose_tag("boons.bee_wobble");

// One sine period in 64 steps, times 256 and rounded.
inline constexpr std::array<int32_t, 64> kSine64 = {
    0,    25,   50,   74,   98,   121,  142,  162,  181,  198,  213,  226,  237,  245,  251,  255,
    256,  255,  251,  245,  237,  226,  213,  198,  181,  162,  142,  121,  98,   74,   50,   25,
    0,    -25,  -50,  -74,  -98,  -121, -142, -162, -181, -198, -213, -226, -237, -245, -251, -255,
    -256, -255, -251, -245, -237, -226, -213, -198, -181, -162, -142, -121, -98,  -74,  -50,  -25,
};

// The parts of the bee-and-fairy phase: every player's bees, then every player's fairy.
void step_bees(World& w);
void fairy_strike(World& w);
// The boon-cast phase.
void cast_boons(World& w);
// The band-burst phase: due Fireband and Iceband bursts, at most kBurstsPerTick of them.
void resolve_band_bursts(World& w);

// The timer in ticks a cast of boon `id` at `level` sets; 0 for a boon that is not cast on a timer.
int64_t boon_cast_period(uint8_t id, int64_t level);
// The aura radius in px of Static Field or Arctic Wind at `level`; 0 for every other boon.
int64_t boon_aura_px(uint8_t id, int64_t level);

// The numeric part of boon `id`'s description at `level`, with `b` the floor's level percent. An id of 19
// or more is fatal.
std::string boon_numbers_text(uint8_t id, uint32_t level, int32_t b);

// Phase 16: bees and the fairy.
void phase_bees_and_fairy(World& w);
// Phase 17: boon casts.
void phase_boon_casts(World& w);
// Phase 21: Fireband and Iceband bursts.
void phase_band_bursts(World& w);

}  // namespace zun
