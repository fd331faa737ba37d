// The gamble stock of the world and the buying phase (built once the world embeds GambleState and
// LootState).
#include "sim/world/world.hpp"

#ifdef ZUN_WORLD_EMBEDS_LOOT
#include "sim/gamble/gamble.hpp"
#include "sim/gear/gear.hpp"
#include "sim/town/town_places.hpp"

namespace zun {

GambleStock gamble_stock(const World& w, uint8_t p) {
  check(p < kPlayers, "player slot out of range");
  GambleStock out;
  const uint32_t counter = w.loot.stock_counter;
  const GamblePlayer& g = w.gamble.players[p];
  for (uint8_t c = 0; c < 3; ++c) {
    out.offers[c] = roll_gamble_offer(w.config.seed, counter, p, c, w.deepest[p]);
    // A sold bit counts only while the stamp equals the current counter, so purchases from an
    // older stock lapse without being cleared.
    out.sold[c] = g.stamp == counter && (g.sold >> c & 1) != 0;
  }
  return out;
}

void step_gamble(World& w) {
  for (uint8_t p = 0; p < kPlayers; ++p) {
    const uint16_t pressed = w.pressed_buttons[p];
    if ((pressed & (BTN_PICK_1 | BTN_PICK_2 | BTN_PICK_3)) == 0) continue;
    if (w.boons[p].offer_open() || !at_gamble_stand(w, p)) continue;
    // With several pick buttons pressed at once the lowest number wins, so a player buys at most
    // one offer per tick.
    const uint8_t k = (pressed & BTN_PICK_1) != 0 ? 0 : (pressed & BTN_PICK_2) != 0 ? 1 : 2;
    const GambleStock stock = gamble_stock(w, p);
    const GambleOffer& offer = stock.offers[k];
    PlayerSlot& s = w.players[p];
    PlayerLoot& pl = w.loot.of(p);
    // A sold offer is refused before gold or stash space is looked at; a refusal leaves gold,
    // stash and sold bits untouched.
    int32_t refuse = -1;
    if (stock.sold[k]) {
      refuse = 2;
    } else if (s.gold < offer.price) {
      refuse = 0;
    } else if (pl.stash.full()) {
      refuse = 1;
    }
    if (refuse >= 0) {
      push_event(w, GameEvent{w.tick, s.x, s.y, refuse, 0, p, 0, FX_GAMBLE_REFUSE});
      continue;
    }
    GamblePlayer& g = w.gamble.players[p];
    // Bits left from an older stock must go when the stamp moves on, or they would mark new offers
    // as sold.
    if (g.stamp != w.loot.stock_counter) {
      g.stamp = w.loot.stock_counter;
      g.sold = 0;
    }
    g.sold = static_cast<uint8_t>(g.sold | 1u << k);
    s.gold -= offer.price;
    pl.stash.push_back(offer.item);
    w.loot.bump();
    // Runs after the stash holds the item, which may then be worn at once if its place is empty.
    auto_equip(w, p, false);
    push_event(w, GameEvent{w.tick, s.x, s.y, offer.item.rarity, k, p, 0, FX_GAMBLE_BUY});
  }
}

}  // namespace zun
#endif
