/*
 * Turns living players' positions into tiles and refreshes the flow field with them; map edits
 * pass grid and field together so the two stay in step.
 */
#include "sim/flow/world_flow.hpp"

namespace zun {

PlayerTiles living_player_tiles(const World& w) {
  PlayerTiles out;
  for (const PlayerSlot& p : w.players) {
    if (!p.present || p.downed || p.hidden != 0) continue;
    out.tiles[out.count++] = {p.x / kUnitsPerTile, p.y / kUnitsPerTile};
  }
  return out;
}

bool refresh_flow(World& w) {
  const PlayerTiles t = living_player_tiles(w);
  return w.flow.refresh(w.grid, t.list());
}

void set_world_tile(World& w, int32_t tx, int32_t ty, uint8_t value) { set_tile(w.grid, w.flow, tx, ty, value); }

}  // namespace zun
