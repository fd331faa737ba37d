#pragma once
// Developer aid: a floor as ASCII, one character per tile.
//   '#' wall  '.' floor  '0'..'7' room centre by role  'S' spawn  'X' exit  'P' shrine  'C' chest
//   'm' a tile with monsters  'e' a tile with an elite
#include <string>

#include "sim/floor/floor_gen.hpp"
#include "sim/floor/spawn_plan.hpp"

namespace zun::tools {

inline std::string floor_ascii(const FloorPlan& plan, const FloorSpawns* spawns = nullptr) {
  const TileGrid& g = plan.grid;
  std::string cells(static_cast<size_t>(g.width) * static_cast<size_t>(g.height), '.');
  for (size_t i = 0; i < cells.size(); ++i)
    if (g.tiles[i] != kTileFloor) cells[i] = '#';
  auto put = [&](Vec2 t, char c) {
    if (g.in_bounds(t.x, t.y)) cells[g.index(t.x, t.y)] = c;
  };
  if (spawns)
    for (const MobSpawn& m : spawns->spawns) {
      const Vec2 t{m.x / kUnitsPerTile, m.y / kUnitsPerTile};
      if (!g.in_bounds(t.x, t.y)) continue;
      char& c = cells[g.index(t.x, t.y)];
      if (m.elite != 0 || c != 'e') c = m.elite != 0 ? 'e' : 'm';
    }
  for (const Room& r : plan.rooms) put(r.centre(), static_cast<char>('0' + r.role));
  if (plan.chest) put(*plan.chest, 'C');
  if (plan.shrine) put(*plan.shrine, 'P');
  put(plan.exit, 'X');
  put(plan.spawn, 'S');

  std::string out = "floor " + std::to_string(plan.floor) + " style " + std::to_string(plan.style) +
                    " modifier " + std::to_string(plan.modifier) + " rooms " + std::to_string(plan.rooms.size());
  if (spawns)
    out += " packs " + std::to_string(spawns->packs.size()) + " mobs " + std::to_string(spawns->spawns.size());
  out += '\n';
  for (int32_t y = 0; y < g.height; ++y) {
    out.append(cells, static_cast<size_t>(y) * static_cast<size_t>(g.width), static_cast<size_t>(g.width));
    out += '\n';
  }
  return out;
}

}  // namespace zun::tools
