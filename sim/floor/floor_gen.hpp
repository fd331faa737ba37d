#pragma once
// Dungeon floors, generated from (seed, floor) alone whenever the party enters one, so every machine
// builds the same floor bit for bit and snapshots can leave the map out. Only keyed draws of the seed
// and floor number are used; the world's stream is never touched.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/core/fixed.hpp"
#include "sim/flow/tile_grid.hpp"
#include "sim/floor/secret_wall.hpp"
#include "sim/floor/spawn_plan.hpp"
#include "sim/objective/objective.hpp"

namespace zun {

enum RoomRole : uint8_t {
  ROOM_PLAIN = 0,
  ROOM_ENTRANCE = 1,  // the spawn room
  ROOM_STAIRS = 2,    // the exit room of a floor without boss
  ROOM_ARENA = 3,
  ROOM_VAULT = 4,
  ROOM_SHRINE = 5,
  ROOM_FISHING = 6,
  ROOM_BOSS = 7,  // the exit room of a boss floor
};

// The name the layout view reports for a role ("" for an unknown role).
std::string_view room_role_name(uint8_t role);

// A room in tiles.
struct Room {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  uint8_t role = ROOM_PLAIN;

  constexpr Vec2 centre() const { return {x + w / 2, y + h / 2}; }
  friend constexpr bool operator==(const Room&, const Room&) = default;
};

enum FloorStyle : uint8_t { STYLE_TOWN = 0, STYLE_HALLS = 1, STYLE_CAVES = 2 };

struct FloorKind {
  uint8_t shrine_floor = 0;  // a checkpoint floor: a shrine (the portal back to town) where one fits
  uint8_t fishing = 0;
  uint8_t vault = 0;
  uint8_t arena = 0;
  uint8_t boss = 0;
  uint8_t style = STYLE_TOWN;
  uint8_t theme = 0;  // a new theme every ten floors
  friend constexpr bool operator==(const FloorKind&, const FloorKind&) = default;
};

inline constexpr uint8_t kNoModifier = 255;
enum FloorModifier : uint8_t {
  MOD_SWARMING = 0,
  MOD_ELITE_HUNT = 1,
  MOD_FRENZIED = 2,
  MOD_BRITTLE_HORDE = 3,
  MOD_VOLATILE = 4,
};
// Name and text of a floor modifier as the floor view shows them ("" for none or unknown).
std::string_view floor_modifier_name(uint8_t modifier);
std::string_view floor_modifier_text(uint8_t modifier);

// What generate_floor builds; lives only during the map rebuild.
struct FloorPlan {
  TileGrid grid;            // 0 floor, 1 wall
  std::vector<Room> rooms;  // in generation order
  std::vector<SecretWall> secrets;
  Vec2 spawn{};  // where players arrive
  Vec2 exit{};   // the stairs, or the boss room's centre
  uint64_t floor_key = 0;
  std::optional<Vec2> shrine;
  std::optional<Vec2> fishing_spot;
  std::optional<Vec2> chest;
  uint32_t floor = 0;
  FloorKind kind{};
  uint8_t style = STYLE_TOWN;
  uint8_t modifier = kNoModifier;
};

// The current floor's layout data, kept in the World and replaced whole by every map rebuild.
struct FloorInfo {
  std::vector<Room> rooms;
  std::vector<FloorPack> packs;
  std::vector<SecretWall> secrets;
  uint64_t floor_mobs = 0;  // spawn records planned
  std::optional<Vec2> fishing_spot;
  std::optional<Vec2> chest;
  ObjectivePlan objective{};
  FloorKind kind{};
  uint8_t style = STYLE_TOWN;
  uint8_t modifier = kNoModifier;
  friend bool operator==(const FloorInfo&, const FloorInfo&) = default;
};

// The floor plan for (seed, floor); floor 0 is the town. Never fails.
FloorPlan generate_floor(uint64_t seed, uint32_t floor);

// The floor key K every later draw of the floor (layout, spawns, objective, secrets, chest) keys on.
uint64_t floor_key_of(uint64_t seed, uint32_t floor);

FloorKind roll_floor_kind(uint64_t key, uint32_t floor);

// The tile farthest (four-neighbour steps) from t; the first in index order on ties; t when nothing
// else is reachable.
Vec2 farthest_tile(const TileGrid& grid, Vec2 t);

// The spawn tile of a floor with fewer than two rooms: a scan steered by the layout stream's first
// output; the grid's middle when every tile is a wall.
Vec2 scan_spawn_tile(const TileGrid& grid, uint64_t o1);

// Whether a halls room keeps at least two tiles of wall from every earlier room.
bool room_clear_of(const std::vector<Room>& rooms, const Room& r);

// The FloorInfo fields that come straight from the plan and the spawn plan; the objective is left to
// the caller, which places it after the spawns.
FloorInfo floor_info_of(const FloorPlan& plan, const FloorSpawns& spawns);

// The tile the World keeps as its portal: the shrine, or (-1, -1).
constexpr Vec2 portal_tile_of(const FloorPlan& plan) { return plan.shrine.value_or(Vec2{-1, -1}); }

}  // namespace zun
