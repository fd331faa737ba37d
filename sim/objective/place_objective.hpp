#pragma once
// Choosing a floor's objective when the floor is generated, and the list helpers it is built from.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/floor/floor_gen.hpp"
#include "sim/floor/spawn_plan.hpp"
#include "sim/mobs/mob_table.hpp"
#include "sim/objective/objective.hpp"

namespace zun {

// The plan of floor `plan.floor`; may rewrite the target's spawn record (kind, hit points, elite bits).
// Keyed draws of the floor key only. Never fails.
ObjectivePlan place_objective(const FloorPlan& plan, std::span<const FloorPack> packs, std::vector<MobSpawn>& spawns);

// A room that may hold a ward: plain or arena, wider and taller than 2 tiles, its centre an open tile of
// the grid that the distance field reaches and that is not the chest tile.
bool objective_room_ok(const Room& room, const TileGrid& grid, std::span<const int32_t> dist,
                       std::optional<Vec2> chest);
// Indices in [begin, end) of the rooms `objective_room_ok` accepts.
std::vector<uint32_t> objective_candidate_rooms(std::span<const Room> rooms, size_t begin, size_t end,
                                                const TileGrid& grid, std::span<const int32_t> dist,
                                                std::optional<Vec2> chest);
// Indices in [begin, end) of the packs of more than 2 mobs whose room exists and is not the entrance.
std::vector<uint32_t> objective_open_entries(std::span<const FloorPack> packs, std::span<const Room> rooms,
                                             size_t begin, size_t end);
// The candidates whose pack stands in a room that none of the chosen packs stands in.
std::vector<uint32_t> objective_unlike_entries(std::span<const uint32_t> candidates, std::span<const uint32_t> chosen,
                                               std::span<const FloorPack> packs);

}  // namespace zun
