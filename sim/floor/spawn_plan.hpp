#pragma once
// The monsters a dungeon floor starts with: guard packs in the vault and boss rooms, packs spread over
// the other rooms up to the floor's budget, and elites. A pure function of the floor plan: every draw
// comes from streams keyed on the floor key, never from the world's stream.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/core/fixed.hpp"
#include "sim/core/rng.hpp"
#include "sim/flow/tile_grid.hpp"
#include "sim/mobs/mob_table.hpp"

namespace zun {

struct FloorPlan;
struct FloorScaling;
struct Room;

enum PackKind : uint8_t {
  PACK_MIXED = 0,    // kinds drawn by the floor's kind weights
  PACK_RUNNERS = 1,  // hounds
  PACK_GUARD = 2,    // goblin veterans, every fourth an ogre once the floor has ogres
  PACK_SWARM = 3,    // ticks
};

// The name the layout view reports for a pack kind ("" for an unknown kind).
std::string_view pack_kind_name(uint8_t kind);

struct FloorPack {
  int32_t x = 0;  // centre tile
  int32_t y = 0;
  uint16_t room = 0;  // index of the room it stands in
  uint16_t size = 0;  // monsters actually placed
  uint8_t kind = PACK_MIXED;
  friend constexpr bool operator==(const FloorPack&, const FloorPack&) = default;
};

struct FloorSpawns {
  std::vector<FloorPack> packs;
  std::vector<MobSpawn> spawns;  // in pack order; MobSpawn::pack indexes `packs`
  friend bool operator==(const FloorSpawns&, const FloorSpawns&) = default;
};

// Packs and monsters of a floor; `rows` is the mob table's row count, which caps the budget.
FloorSpawns plan_floor_spawns(const FloorPlan& plan, size_t rows);

// The monster budget of a floor before any pack is placed.
uint32_t floor_spawn_budget(const FloorPlan& plan, size_t rows);

// Monsters never stand closer to the spawn tile than this many steps, nor more than two to a tile.
inline constexpr int32_t kSpawnMinSteps = 14;
inline constexpr uint8_t kMaxPerTile = 2;

// Up to 8 tries (two outputs each) for a free floor tile of the room far enough from the spawn tile.
std::optional<Vec2> random_room_tile(const Room& room, Rng& stream, const std::vector<uint8_t>& occupancy,
                                     const TileGrid& grid, const std::vector<int32_t>& dist);

// Places up to n monsters of one pack around centre (breadth-first, within 8 steps) and records the
// pack when any was placed. Returns the count placed.
uint32_t place_pack(FloorSpawns& out, std::vector<uint8_t>& occupancy, Rng& stream, const FloorScaling& scaling,
                    const TileGrid& grid, const std::vector<int32_t>& dist, uint16_t room, Vec2 centre, uint32_t n,
                    uint8_t kind);

// Elite bits from three draws: bit 0, one of FAST/SHIELDED/ENRAGED by the first, and another by the
// third unless the second's top bit is set. Combined with OR so the value stays within the four bits
// even when both picks agree; the Warden of the objective placement takes its bits the same way.
constexpr uint8_t elite_bits_from_draws(uint64_t first, uint64_t second, uint64_t third) {
  uint8_t bits = static_cast<uint8_t>(2u << range_of(first, 3));
  if ((second >> 63) == 0) bits = static_cast<uint8_t>(bits | (2u << range_of(third, 3)));
  return static_cast<uint8_t>(bits | kEliteBase);
}

}  // namespace zun
