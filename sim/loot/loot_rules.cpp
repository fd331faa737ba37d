/*
 * Chooses the ground slot for a drop and moves items between one player's bag and stash, working
 * only on the records passed in. Each move makes sure the target has room before it erases from
 * the source, because an erased item would be lost if push_back then refused it.
 */
#include "sim/loot/loot.hpp"

#include <algorithm>

namespace zun {

DropPlan plan_drop(const GroundLoot& g, const Item& item) {
  for (std::size_t i = 0; i < kGroundSlots; ++i)
    if (g.slots[i].free()) return DropPlan{i, true, false};
  std::size_t victim = 0;
  for (std::size_t i = 1; i < kGroundSlots; ++i) {
    const GroundSlot& s = g.slots[i];
    const GroundSlot& v = g.slots[victim];
    if (s.item.rarity < v.item.rarity || (s.item.rarity == v.item.rarity && s.drop_tick < v.drop_tick)) victim = i;
  }
  if (item.rarity < g.slots[victim].item.rarity) return DropPlan{victim, false, false};
  return DropPlan{victim, true, true};
}

namespace loot_rules {

bool deposit(PlayerLoot& pl, std::size_t bag_index) {
  if (bag_index >= pl.bag.size() || pl.stash.full()) return false;
  pl.stash.push_back(pl.bag.erase(bag_index));
  return true;
}

bool withdraw(PlayerLoot& pl, std::size_t stash_index) {
  if (stash_index >= pl.stash.size() || pl.bag.full()) return false;
  pl.bag.push_back(pl.stash.erase(stash_index));
  return true;
}

bool deposit_all(PlayerLoot& pl) {
  const std::size_t n = std::min(kStashCap - pl.stash.size(), pl.bag.size());
  // Taking entry 0 each time keeps the bag's order in the stash. With 58 items stashed and 5 in
  // the bag, n is 2 and three stay behind.
  for (std::size_t i = 0; i < n; ++i) pl.stash.push_back(pl.bag.erase(0));
  return n > 0;
}

}  // namespace loot_rules

}  // namespace zun
