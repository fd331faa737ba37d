/*
 * Feeds world state into the offer code: it hashes the roll from seed, floor, player, roll count
 * and tick, and turns each player's xp level into offers and banked picks.
 */
#include "sim/boons/boon_ops.hpp"

#include "sim/boons/boon_offer.hpp"
#include "sim/class/class_tables.hpp"
#include "sim/stats/levels.hpp"
#include "sim/world/world.hpp"

namespace zun {

void roll_boon_offer(World& w, uint8_t p) {
  const PlayerSlot& slot = at(w.players, p);
  BoonState& b = at(w.boons, p);
  const uint64_t h = boon_offer_hash(w.config.seed, w.floor, p, b.offers_rolled, w.tick);
  const std::array<uint8_t, 9> used = {slot.bar[0],   slot.bar[1],   slot.bar[2],   slot.bar[3],   slot.links[0],
                                       slot.links[1], slot.links[2], slot.links[3], slot.weapon_link};
  roll_offer(b, h, skill_group_mask(used));
}

void grant_level_boons(World& w) {
  if (w.floor == 0 || w.config.open_field == 1) return;
  for (uint8_t p = 0; p < kPlayers; ++p) {
    const PlayerSlot& slot = w.players[p];
    if (!slot.present || slot.out) continue;
    const MilestoneGrant g = take_milestones(w.boons[p], level_of(slot.xp));
    // Rolls before banking, because a roll with no card to show sets banked to 0 and would wipe
    // the new picks.
    if (g.roll_now) roll_boon_offer(w, p);
    bank_picks(w.boons[p], g.picks);
  }
}

}  // namespace zun
