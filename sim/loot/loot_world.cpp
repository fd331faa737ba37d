// World operations of the ground table, bag and stash. Built once the world embeds LootState,
// FishingState and GambleState (the world header then defines ZUN_WORLD_EMBEDS_LOOT).
#include "sim/world/world.hpp"

#ifdef ZUN_WORLD_EMBEDS_LOOT
#include "sim/loot/loot.hpp"
#include "sim/core/fixed.hpp"
#include "sim/craft/craft.hpp"
#include "sim/fame/fame.hpp"
#include "sim/gear/gear.hpp"
#include "sim/town/town_places.hpp"

namespace zun {

namespace {

void pay(World& w, uint8_t p, uint32_t gold) {
  PlayerSlot& s = at(w.players, p);
  s.gold = sat_add_u32(s.gold, gold);
}

// A present, standing owner with room in the bag.
bool can_collect(const World& w, uint8_t owner) {
  // Also turns away free slots, whose owner is kNoOwner, before the number is used as an index, so
  // the pick-up loop needs no test of its own for them.
  if (owner >= kPlayers) return false;
  const PlayerSlot& s = w.players[owner];
  return s.present && !s.downed && !w.loot.of(owner).bag.full();
}

}  // namespace

// An item that finds no place is turned into gold for p, so a level 7 item pays 70, and no drop
// event is sent.
void drop_loot(World& w, uint8_t p, int32_t x, int32_t y, const Item& item) {
  check(p < kPlayers, "player slot out of range");
  GroundLoot& g = w.loot.ground;
  const DropPlan plan = plan_drop(g, item);
  if (!plan.placed) {
    pay(w, p, ground_sale_value(item));
    return;
  }
  GroundSlot& slot = at(g.slots, plan.slot);
  // The displaced item's owner can be someone other than p. The payment must come before the next
  // line, which overwrites both the owner and the item it is based on.
  if (plan.replaces && slot.owner < kPlayers) pay(w, slot.owner, ground_sale_value(slot.item));
  slot = GroundSlot{x, y, p, item, w.tick, 0};
  push_event(w, GameEvent{w.tick, x, y, item.rarity, 0, p, 0, FX_LOOT_DROP});
}

// The slot must have an owner and that owner's bag must have room; both are checked as fatal, so
// callers test first. The item is copied out because the slot is emptied before the event needs
// its rarity. By the time auto_equip runs, the item is in the bag and no longer on the ground.
void take_loot(World& w, std::size_t i) {
  GroundSlot& slot = at(w.loot.ground.slots, i);
  const uint8_t o = slot.owner;
  check(o < kPlayers, "taking a free ground slot");
  const Item item = slot.item;
  check(w.loot.of(o).bag.push_back(item), "take_loot into a full bag");
  slot = GroundSlot{};
  w.loot.bump();
  auto_equip(w, o, true);
  const PlayerSlot& s = w.players[o];
  push_event(w, GameEvent{w.tick, s.x, s.y, item.rarity, 0, o, 0, FX_LOOT_PICKUP});
}

// Overwrites an entry and never appends: for stash and bag the index must be below the current
// count, or the list's own check fails. Any container value other than stash or equipment means
// the bag.
void put_item(World& w, uint8_t p, uint8_t container, std::size_t index, const Item& item) {
  PlayerLoot& pl = w.loot.of(p);
  if (container == kContainerStash) {
    pl.stash[index] = item;
  } else if (container == kContainerEquipment) {
    at(pl.equipment, index) = item;
    refresh_gear_stats(w, p);
  } else {
    pl.bag[index] = item;
  }
}

bool deposit(World& w, uint8_t p, std::size_t bag_index) {
  const bool moved = loot_rules::deposit(w.loot.of(p), bag_index);
  // The version rises only when something moved, so a refused move does not make the views
  // refetch.
  if (moved) w.loot.bump();
  return moved;
}

bool withdraw(World& w, uint8_t p, std::size_t stash_index) {
  const bool moved = loot_rules::withdraw(w.loot.of(p), stash_index);
  if (moved) w.loot.bump();
  return moved;
}

bool deposit_all(World& w, uint8_t p) {
  const bool moved = loot_rules::deposit_all(w.loot.of(p));
  if (moved) w.loot.bump();
  return moved;
}

// Commands that equip from, salvage in or move items to or from the stash are ignored away from
// the chest. Unequip runs anywhere but is told whether the chest is in reach, while the bag, craft
// and favourite commands have no chest test here.
void apply_loot_command(World& w, uint8_t p, uint8_t group, uint8_t arg) {
  switch (group) {
    case kLootEquipStash:
      // The mask drops the top bit of the argument, so 0x83 addresses stash entry 3.
      if (at_chest(w, p)) equip_from_stash(w, p, arg & 0x7F);
      break;
    case kLootUnequip: unequip(w, p, arg, at_chest(w, p)); break;
    case kLootSalvageStash:
      if (at_chest(w, p)) salvage(w, p, false, arg);
      break;
    case kLootSalvageBag: salvage(w, p, true, arg); break;
    case kLootCraftAdd:
    case kLootCraftReroll:
    // Groups 5, 6 and 7 become craft operations 0, 1 and 2, so the three constants must stay
    // consecutive.
    case kLootCraftStrip: craft_command(w, p, static_cast<uint8_t>(group - kLootCraftAdd), arg); break;
    case kLootFavourite: toggle_favourite(w, p, arg); break;
    case kLootEquipBag: equip_from_bag(w, p, arg & 0x7F); break;
    case kLootDeposit:
      if (at_chest(w, p)) deposit(w, p, arg);
      break;
    case kLootWithdraw:
      if (at_chest(w, p)) withdraw(w, p, arg);
      break;
    case kLootDepositAll:
      if (at_chest(w, p)) deposit_all(w, p);
      break;
    default: break;  // 0 and the build groups
  }
}

// Works in two passes: the first marks items for players who pressed interact, the second takes or
// pulls each item. Bag room is tested again for every slot, since an item taken earlier in the
// pass may have filled the bag; lower slots therefore go first.
void step_loot_pickup(World& w) {
  constexpr int64_t kPullRange = 61440;  // 240 px
  GroundLoot& g = w.loot.ground;
  for (uint8_t k = 0; k < kPlayers; ++k) {
    const PlayerSlot& s = w.players[k];
    if ((w.pressed_buttons[k] & BTN_INTERACT) == 0 || !s.present || s.downed) continue;
    for (GroundSlot& slot : g.slots)
      if (slot.owner == k && dist2(slot.x, slot.y, s.x, s.y) <= kPullRange * kPullRange) slot.pulled = 1;
  }
  for (std::size_t i = 0; i < kGroundSlots; ++i) {
    GroundSlot& slot = g.slots[i];
    if (!can_collect(w, slot.owner)) continue;
    const PlayerSlot& o = w.players[slot.owner];
    const int64_t reach = static_cast<int64_t>(w.gear[slot.owner].pickup_reach) * 256;
    const int64_t d2 = dist2(slot.x, slot.y, o.x, o.y);
    // Distances are in world units, 256 to a pixel. With a pickup_reach of 10 an item is taken
    // within 24 px (6144 units) and drawn in within 58 px (14848 units), or within 240 px once
    // marked.
    const int64_t take = reach + 3584;
    if (d2 <= take * take) {
      take_loot(w, i);
      continue;
    }
    const int64_t pull = slot.pulled != 0 ? kPullRange : reach + 12288;
    if (pull < 0 || d2 > pull * pull) {
      // The mark outlives the button press and keeps the item coming over later ticks. It is
      // dropped here once the owner is out of range, after which a new press is needed.
      slot.pulled = 0;
      continue;
    }
    const int64_t dist = static_cast<int64_t>(isqrt(static_cast<uint64_t>(d2)));
    if (dist == 0) continue;
    const int64_t dx = static_cast<int64_t>(o.x) - slot.x, dy = static_cast<int64_t>(o.y) - slot.y;
    // Moves the item about 9 px towards its owner. The direction is scaled to 256 and truncated
    // before the multiplication: an offset of 3000 at distance 5000 gives 153, then 1377 units.
    slot.x = sat_i32(slot.x + (dx * 256 / dist) * 9);
    slot.y = sat_i32(slot.y + (dy * 256 / dist) * 9);
  }
}

void phase_loot_pickup(World& w) { step_loot_pickup(w); }

void collect_floor_loot(World& w) {
  for (std::size_t i = 0; i < kGroundSlots; ++i) {
    GroundSlot& g = w.loot.ground.slots[i];
    const uint8_t o = g.owner;
    // Downed owners still collect here, unlike in the pick-up phase. Items of absent or out owners
    // stay on the table and vanish when it is cleared below.
    if (o >= kPlayers || !w.players[o].present || w.players[o].out) continue;
    // Checked per item, so the bag never passes its limit however many items lie there. What the bag
    // cannot take is not lost: it goes to the stash, else it is sold, as the run's-end rule does.
    PlayerLoot& pl = w.loot.of(o);
    if (!pl.bag.full()) {
      take_loot(w, i);
    } else {
      if (!pl.stash.full()) pl.stash.push_back(g.item);
      else w.players[o].gold = sat_add_u32(w.players[o].gold, g.item.sell_value());
      w.loot.bump();
      g = GroundSlot{};
    }
  }
  w.loot.ground.clear();
  w.loot.stock_counter += 1;
}

void reset_player_loot(World& w, uint8_t p) {
  PlayerLoot& pl = w.loot.of(p);
  if (!pl.bag.empty()) w.loot.bump();
  pl = PlayerLoot{};
  // Ground items are tied to the slot number, so without freeing them in both tables the newcomer
  // would inherit the previous player's drops.
  w.loot.ground.free_owner(p);
  if (w.loot.held) w.loot.held->free_owner(p);
}

void settle_held_loot(World& w) {
  if (!w.loot.held) return;
  // The loop runs over a copy because the hold is dropped first; a second call then finds nothing
  // to settle.
  const GroundLoot held = *w.loot.held;
  w.loot.held.reset();
  for (const GroundSlot& slot : held.slots) {
    const uint8_t o = slot.owner;
    if (o >= kPlayers || !w.players[o].present) continue;  // items of absent players are lost
    PlayerLoot& pl = w.loot.of(o);
    // push_back returns false on a full list, so the chain tries the bag, then the stash, and pays
    // gold only when both refuse.
    if (!pl.bag.push_back(slot.item) && !pl.stash.push_back(slot.item)) pay(w, o, slot.item.sell_value());
    w.loot.bump();
  }
}

}  // namespace zun
#endif
