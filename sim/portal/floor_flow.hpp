#pragma once
// How the party moves between floors: the stairs, the dive pads, the portal to town and the held floor,
// the seal spot, the party wipe, and the floor entry with its rewards.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/core/fixed.hpp"
#include "sim/floor/floor_gen.hpp"
#include "sim/flow/tile_grid.hpp"
#include "sim/glyphs/glyph_board.hpp"
#include "sim/mobs/mob_table.hpp"
#include "sim/world/world.hpp"

namespace zun {

inline constexpr uint32_t kStairsTicks = 60;      // gathered at the exit
inline constexpr uint32_t kPortalTicks = 60;      // gathered at the portal
inline constexpr uint32_t kSealTicks = 90;        // gathered on the seal spot
inline constexpr uint32_t kPadTicks = 60;         // gathered on a dive pad
inline constexpr uint32_t kBleedOutTicks = 300;   // from the last player going down to the wipe
inline constexpr uint32_t kReturnGuardTicks = 90; // mob hits ignored after coming back to the hold
inline constexpr uint16_t kBossCooldownAfterLeave = 46;
inline constexpr int32_t kArrivalSpawnPx = 12;    // from the spawn tile's centre
inline constexpr int32_t kArrivalPortalPx = 10;   // from the portal tile's centre
inline constexpr uint8_t kMaxRerolls = 9;

// A rectangle of town tiles, bounds included.
struct TownPlace {
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  constexpr bool contains(int32_t tx, int32_t ty) const { return tx >= x0 && tx <= x1 && ty >= y0 && ty <= y1; }
};
inline constexpr TownPlace kSealSpot{21, 23, 7, 9};
inline constexpr std::array<TownPlace, 3> kDivePads = {{{40, 42, 6, 8}, {44, 46, 6, 8}, {48, 50, 6, 8}}};

// Within two tiles of t on each axis (tile coordinates truncate toward zero).
constexpr bool stands_at(int32_t x, int32_t y, TileXY t) {
  const int64_t dx = static_cast<int64_t>(x / kUnitsPerTile) - t.x;
  const int64_t dy = static_cast<int64_t>(y / kUnitsPerTile) - t.y;
  return dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2;
}
constexpr bool stands_on(int32_t x, int32_t y, const TownPlace& place) {
  return place.contains(x / kUnitsPerTile, y / kUnitsPerTile);
}

// Where player slot p arrives around tile t: px pixels along direction p from its centre, or the centre
// when that point is not a free tile.
Vec2 arrival_point(const TileGrid& grid, TileXY t, uint8_t p, int32_t px);

// The glyph a player earns on its tenth, twentieth, ... descent c.
Glyph descent_glyph(uint64_t seed, uint8_t p, uint32_t c);

// Everything the map rebuild derives from (seed, floor): grid, the three tiles, the floor information
// with its objective placed, and the spawn list for `rows` mob rows. The town for floor 0.
struct MapPieces {
  TileGrid grid;
  TileXY spawn{};
  TileXY exit = kNoTile;
  TileXY portal = kNoTile;
  FloorInfo info{};
  std::vector<MobSpawn> spawns;
};
MapPieces map_pieces(uint64_t seed, uint32_t floor, size_t rows);

// Regenerates the current floor's map (grid, tiles, floor information, flow field, mob grid) and returns
// its spawn list.
std::vector<MobSpawn> rebuild_map(World& w);

// The stairs' descent: per-player floor rewards on a dungeon floor, then the next floor.
void next_floor(World& w);
// Leaves the current floor by its portal and keeps it (mobs and ground loot) as the hold.
void portal_to_town(World& w);
// The town's stairs while a hold exists: back to the held floor as it was left.
void return_to_hold(World& w);
// Gives up the hold: the run loot goes to its owners, boons start afresh, the meters roll over.
void settle_run_loot(World& w);

// The smallest deepest floor among present players; 0 when nobody is present.
uint32_t party_depth_limit(const World& w);
// The three checkpoint floors (n mod 5 = 3) the dive pads offer, ascending; unfilled entries 0.
std::array<uint32_t, 3> portal_floor_choices(const World& w);

// Phase 27: stairs, portal, floor events, seal spot and dive pads, floor change.
void phase_floor_flow(World& w);
// Phase 30: party wipe check.
void phase_wipe_check(World& w);

// Moves the party to floor n (0 = the town), rebuilding map and mobs.
void enter_floor(World& w, uint32_t floor);

}  // namespace zun
