#include "sim/player/seams.hpp"

#include <array>

#include "sim/boons/boon_offer.hpp"
#include "sim/class/class_tables.hpp"
#include "sim/world/world.hpp"

namespace zun {

AttackIntent update_attack(PlayerSlot& s, const PlayerInput& input, const DerivedStats&) {
  if (input.aim_x != 0 || input.aim_y != 0) {
    s.aim_x = input.aim_x;
    s.aim_y = input.aim_y;
  }
  return AttackIntent{};
}

void relic_shock_strike(World&, uint8_t, int32_t, int32_t) {}

void roll_boon_offer(World& w, uint8_t p) {
  const PlayerSlot& s = at(w.players, p);
  BoonState& b = at(w.boons, p);
  const std::array<uint8_t, 9> ids = {s.bar[0],   s.bar[1],   s.bar[2],   s.bar[3],     s.links[0],
                                      s.links[1], s.links[2], s.links[3], s.weapon_link};
  roll_offer(b, boon_offer_hash(w.config.seed, w.floor, p, b.offers_rolled, w.tick), skill_group_mask(ids));
}

}  // namespace zun
