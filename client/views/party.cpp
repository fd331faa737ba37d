// The party on the map: where the players are, and which way the nearest monster lies.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

zx::Vector2 nearest_mob_direction(const Horde&, float) {
  // Seam: empty until this view is built.
  return {};
}

zx::Array party(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::Vector2 player_position(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::PackedVector2Array other_players(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

}  // namespace

void register_party_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("nearest_mob_direction", "range_px"), &nearest_mob_direction);
  zx::ClassDB::bind_method(zx::D_METHOD("party"), &party);
  zx::ClassDB::bind_method(zx::D_METHOD("player_position"), &player_position);
  zx::ClassDB::bind_method(zx::D_METHOD("other_players"), &other_players);
}

}  // namespace zun
