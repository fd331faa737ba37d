#pragma once
// The quest rules on the World: progress, the timed dive, the town's quest board and abandoning.
#include <cstdint>

#include "sim/quest/quest.hpp"
#include "sim/world/world.hpp"

namespace zun {

inline constexpr int32_t kDiveTicksPerFloor = 4500;  // 150 seconds a floor

bool is_quest_board_tile(int32_t tx, int32_t ty);
// The player stands at the town's board (a player index above 5 is fatal).
bool at_quest_board(const World& w, uint8_t p);
// The three offers the board shows p now (a player index above 5 is fatal).
QuestOffers quest_offers(const World& w, uint8_t p);

// Progress of kind k (argument a: the mob kind of a kill) for every player holding quests; nothing in
// the town or an open-field world.
void advance_quests(World& w, uint8_t kind, uint8_t arg);
// The same for one player, who must be present and not out.
void advance_player_quests(World& w, uint8_t p, uint8_t kind, uint8_t arg);

// The dive rules of a floor change from `from` to `to` (0 = the town).
void quest_floor_change(World& w, uint32_t from, uint32_t to);

// Every tick for every present player: dive clocks on dungeon floors; at the board turn-ins and picks.
void step_quest_board(World& w);

// Second-family command group 5: drops quest `index` when p holds it; nothing else.
void abandon_quest(World& w, uint8_t p, uint8_t index);

}  // namespace zun
