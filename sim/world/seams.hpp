#pragma once
// The step's phases and operations that belong to subsystems built later. Each is called at its place in
// the phase order; the bodies in seams.cpp do nothing until their modules fill them.
#include <cstdint>
#include <optional>
#include <span>

#include "sim/core/input.hpp"

namespace zun {

struct World;

// Phase 4: commands of both families.
void phase_commands(World& w, const TickInput& input);
// Phase 5: boon card picks.
void phase_boon_picks(World& w, const TickInput& input);
// Phase 6, after the previous positions are taken: step_player for each standing player, then the
// relic's dodge shock.
void phase_step_players(World& w, const TickInput& input);
// Phase 7: flow field from the living players' tiles, then the mob grid build.
void phase_flow_and_mob_grid(World& w);
void build_mob_grid(World& w);
// Phase 8: weapon attacks, arrows, strikes, secret hits, linked-skill echoes.
void phase_weapons(World& w);
// Phases 9, 11 and 19: echo replays (round 1, 2 or 3).
void phase_echo_replay(World& w, uint8_t round);
// Phase 10: class skill casts.
void phase_casts(World& w);
// Phase 12: mob step.
void phase_mobs(World& w);
// Phase 13: bolt flight.
void phase_bolts(World& w);
// Phase 14: spit flight.
void phase_spits(World& w);
// Phase 15: the boss.
void phase_boss(World& w);
// Phase 16: bees and the fairy.
void phase_bees_and_fairy(World& w);
// Phase 17: boon casts.
void phase_boon_casts(World& w);
// Phase 18: zones.
void phase_zones(World& w);
// Phase 20: chill, damage over time, mark and reaction cooldowns.
void phase_countdowns(World& w);
// Phase 21: Fireband and Iceband bursts.
void phase_band_bursts(World& w);
// Phase 22: wake pass.
void phase_wake(World& w);
// Phase 23: loot pickup.
void phase_loot_pickup(World& w);
// Phase 24: pets.
void phase_pets(World& w);
// Phase 25: respawns of an open-field world.
void phase_respawn(World& w);
// Phase 26: objective progress.
void phase_objective(World& w);
// Phase 27: stairs, portal, floor events, seal spot and dive pads, floor change.
void phase_floor_flow(World& w);
// Phase 28: fishing, the gamble and the quest board.
void phase_pastimes(World& w);
// Phase 29: downed players.
void phase_downed(World& w);
// Phase 30: party wipe check.
void phase_wipe_check(World& w);

// Moves the party to floor n (0 = the town), rebuilding map and mobs.
void enter_floor(World& w, uint32_t floor);

}  // namespace zun
