/*
 * Gives bodies to part of the step's phases: some pass the world straight to one subsystem, the
 * others are empty so the step can call them regardless. Within the pastimes phase fishing runs
 * first, since the quest loop after it looks for catches stamped with the current tick.
 */
#include "sim/world/seams.hpp"

#include "sim/fishing/fishing.hpp"
#include "sim/gamble/gamble.hpp"
#include "sim/loot/loot.hpp"
#include "sim/mobs/world_population.hpp"
#include "sim/objective/objective_step.hpp"
#include "sim/quest/quest_board.hpp"
#include "sim/world/world.hpp"

namespace zun {

void phase_boss(World&) {}
void phase_bees_and_fairy(World&) {}
void phase_boon_casts(World&) {}
void phase_band_bursts(World&) {}
void phase_loot_pickup(World& w) { step_loot_pickup(w); }
void phase_pets(World&) {}
void phase_respawn(World& w) { respawn_pass(w); }
void phase_objective(World& w) { step_objective(w); }
void phase_pastimes(World& w) {
  step_fishing(w);
  // Every catch landed this tick is a step of its catcher's fishing quests.
  for (uint8_t p = 0; p < kPlayers; ++p)
    if (w.fishing.last[p].tick == w.tick && w.tick != 0) advance_player_quests(w, p, 4, 0);
  step_gamble(w);
  step_quest_board(w);
}

}  // namespace zun
