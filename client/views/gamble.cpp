// The gamble stand: whether the local player stands at it, the stock's change key and the stock itself.
#include <array>
#include <string_view>

#include "client/views/frame.hpp"
#include "client/views/item_dict.hpp"
#include "client/views/registrars.hpp"
#include "sim/gamble/gamble.hpp"
#include "sim/town/town_places.hpp"

namespace zun {
namespace {

constexpr std::array<std::string_view, 8> kGearSlotNames = {"Weapon", "Head", "Chest", "Hands",
                                                            "Feet",   "Ring", "Amulet", "Relic"};

bool gamble_near(const Horde& h) {
  const GameView v = game_view(h);
  return v.world && at_gamble_stand(*v.world, uint8_t(v.slot));
}

// Packs what the stock view depends on into one number: sold bits from bit 0, the stock counter
// from bit 8, the deepest floor from bit 40. The sold bits must fit in eight bits or they would
// run into the counter. Counter 3 with sold bits 5 contributes 3 x 256 + 5 = 773. Without a world
// the key is -1.
int64_t gamble_key(const Horde& h) {
  const GameView v = game_view(h);
  if (!v.world) return -1;
  const World& w = *v.world;
  const uint32_t counter = w.loot.stock_counter;
  const GamblePlayer& g = w.gamble.players[v.slot];
  // Purchases stamped with another counter belong to a different stock and count as none.
  const uint64_t bought = g.stamp == counter ? g.sold : 0;
  return int64_t(uint64_t{counter} << 8 | bought | uint64_t{w.deepest[v.slot]} << 40);
}

zx::Array gamble_stock(const Horde& h) {
  const GameView v = game_view(h);
  zx::Array out;
  if (!v.world) return out;
  const GambleStock stock = gamble_stock(*v.world, uint8_t(v.slot));
  for (size_t k = 0; k < stock.offers.size(); ++k) {
    const GambleOffer& o = stock.offers[k];
    // The first offer without an item ends the list, so later offers are not shown.
    if (o.item.fav == kFavNoItem) break;
    const ItemBase& base = at(kItemBaseTable, o.item.base_index());
    zx::Dictionary d;
    d["base"] = base.name;
    d["slot"] = at(kGearSlotNames, base.slot);
    d["price"] = o.price;
    d["bought"] = stock.sold[k];
    // The full item is given only once bought; before that the view shows just its base, slot and
    // price.
    if (stock.sold[k]) d["card"] = item_to_dict(o.item);
    out.push_back(d);
  }
  return out;
}

}  // namespace

void register_gamble_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("gamble_near"), &gamble_near);
  zx::ClassDB::bind_method(zx::D_METHOD("gamble_key"), &gamble_key);
  // The simulation's own gamble_stock shares the name: pick the view.
  zx::ClassDB::bind_method(zx::D_METHOD("gamble_stock"),
                           static_cast<zx::Array (*)(const Horde&)>(&gamble_stock));
}

}  // namespace zun
