#include "sim/world/seams.hpp"

#include "sim/flow/world_flow.hpp"
#include "sim/mobs/world_population.hpp"
#include "sim/world/world.hpp"

namespace zun {

void phase_commands(World&, const TickInput&) {}
void phase_boon_picks(World&, const TickInput&) {}
void phase_step_players(World&, const TickInput&) {}
void build_mob_grid(World&) {}
void phase_flow_and_mob_grid(World& w) {
  refresh_flow(w);
  build_mob_grid(w);
}
void phase_echo_replay(World&, uint8_t) {}
void phase_casts(World&) {}
void phase_mobs(World&) {}
void phase_boss(World&) {}
void phase_bees_and_fairy(World&) {}
void phase_boon_casts(World&) {}
void phase_zones(World&) {}
void phase_band_bursts(World&) {}
void phase_wake(World&) {}
void phase_loot_pickup(World&) {}
void phase_pets(World&) {}
void phase_respawn(World& w) { respawn_pass(w); }
void phase_objective(World&) {}
void phase_pastimes(World&) {}
void phase_downed(World&) {}

std::optional<pending::SavedCharacter> decode_saved_character(std::span<const uint8_t>) { return std::nullopt; }
void repair_saved_character(pending::SavedCharacter&) {}

}  // namespace zun
