// World operations of crafting, salvage and the favourite mark (built once the world embeds LootState).
#include "sim/world/world.hpp"

#ifdef ZUN_WORLD_EMBEDS_LOOT
#include "sim/craft/craft.hpp"
#include "sim/core/fixed.hpp"
#include "sim/loot/loot.hpp"
#include "sim/town/town_places.hpp"

namespace zun {

// A missing item, too little gold and a refusal by craft_item share one failure event, and none of
// them costs gold. Argument 66 is equipment slot 2, and 200 is bag index 8.
void craft_command(World& w, uint8_t p, uint8_t mode, uint8_t arg) {
  const bool equip = arg >= kArgEquipFirst && arg < kArgEquipFirst + kEquipSlots;
  const bool bag = arg >= kArgBagFirst;
  if ((!equip && !bag) || !at_artificer(w, p)) return;
  PlayerLoot& pl = w.loot.of(p);
  PlayerSlot& s = w.players[p];
  const std::size_t index = equip ? arg - kArgEquipFirst : arg - kArgBagFirst;
  std::optional<Item> item;
  if (equip) {
    item = pl.equipment[index];
  } else if (index < pl.bag.size()) {
    item = pl.bag[index];
  }
  std::optional<Item> crafted;
  uint32_t cost = 0;
  if (item) {
    cost = item->craft_cost();
    // Testing the price before crafting means the subtraction further down can't take gold below
    // zero.
    if (s.gold >= cost) crafted = craft_item(*item, mode, w.gear[p].luck);
  }
  if (!crafted) {
    push_event(w, GameEvent{w.tick, s.x, s.y, kCraftFailed, 0, p, 0, FX_CRAFT});
    return;
  }
  s.gold -= cost;
  put_item(w, p, equip ? kContainerEquipment : kContainerBag, index, *crafted);
  push_event(w, GameEvent{w.tick, s.x, s.y, mode, 0, p, 0, FX_CRAFT});
  w.loot.bump();
}

// The rule function erases the item and hands back its value, so gold is added only after a real
// removal, and it stops at the 32-bit maximum.
bool salvage(World& w, uint8_t p, bool from_bag, std::size_t index) {
  PlayerLoot& pl = w.loot.of(p);
  const std::optional<uint32_t> gold =
      from_bag ? craft_rules::salvage(pl.bag, index) : craft_rules::salvage(pl.stash, index);
  if (!gold) return false;
  PlayerSlot& s = w.players[p];
  s.gold = sat_add_u32(s.gold, *gold);
  w.loot.bump();
  return true;
}

// A miss returns before the bump, as in salvage and craft_command, so bump follows successful
// changes only.
bool toggle_favourite(World& w, uint8_t p, uint8_t arg) {
  if (!craft_rules::toggle_favourite(w.loot.of(p), arg)) return false;
  w.loot.bump();
  return true;
}

}  // namespace zun
#endif
