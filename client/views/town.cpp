// The town: its fixed map and the spots the local player stands on.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"
#include "sim/fishing/fishing.hpp"
#include "sim/floor/town.hpp"
#include "sim/quest/quest_board.hpp"
#include "sim/town/town_places.hpp"

namespace zun {
namespace {

enum TownSpot : int64_t {
  kSpotChest = 1,
  kSpotArtificer = 2,
  kSpotGamble = 4,
  kSpotWater = 8,
  kSpotQuestBoard = 16,
};

zx::PackedStringArray town_map(const Horde&) {
  zx::PackedStringArray rows;
  rows.resize(kTownHeight);
  zx::String* out = rows.ptrw();
  for (size_t y = 0; y < TOWN_MAP.size(); ++y) out[y] = zx::String(TOWN_MAP[y]);
  return rows;
}

// Each test asks for the town, an open-field flag clear and a standing player, so a downed player, a
// dungeon floor and an open-field game stand on no spot.
int64_t town_here(const Horde& h) {
  const GameView v = game_view(h);
  if (!v.world) return 0;
  const World& w = *v.world;
  const uint8_t p = uint8_t(v.slot);
  int64_t bits = 0;
  if (at_chest(w, p)) bits |= kSpotChest;
  if (at_artificer(w, p)) bits |= kSpotArtificer;
  if (at_gamble_stand(w, p)) bits |= kSpotGamble;
  if (fishing_spot(w, p)) bits |= kSpotWater;
  if (at_quest_board(w, p)) bits |= kSpotQuestBoard;
  return bits;
}

}  // namespace

void register_town_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("town_map"), &town_map);
  zx::ClassDB::bind_method(zx::D_METHOD("town_here"), &town_here);
}

}  // namespace zun
