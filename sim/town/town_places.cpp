/*
 * Tests whether a player stands in one of three fixed town rectangles, compiled only when
 * ZUN_WORLD_EMBEDS_LOOT is defined.
 */
#include "sim/world/world.hpp"

#ifdef ZUN_WORLD_EMBEDS_LOOT
#include "sim/town/town_places.hpp"

namespace zun {

namespace {
bool in_town_area(const World& w, uint8_t p, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  const PlayerSlot& s = at(w.players, p);
  if (w.floor != 0 || w.config.open_field != 0 || !s.present || s.downed) return false;
  const int32_t tx = s.x / kUnitsPerTile, ty = s.y / kUnitsPerTile;
  // Both bounds are inclusive, so x 17..21 covers five tiles.
  return tx >= x0 && tx <= x1 && ty >= y0 && ty <= y1;
}
}  // namespace

bool at_chest(const World& w, uint8_t p) { return in_town_area(w, p, 17, 21, 10, 14); }
bool at_artificer(const World& w, uint8_t p) { return in_town_area(w, p, 47, 58, 8, 16); }
bool at_gamble_stand(const World& w, uint8_t p) { return in_town_area(w, p, 45, 51, 26, 27); }

}  // namespace zun
#endif
