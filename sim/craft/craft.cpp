/*
 * Works out a craft on a copy of the item, and edits the player's loot directly for salvage and
 * the favourite mark. The random stream is seeded from the item's seed, craft count and mode, so
 * the next craft draws afresh because the count has risen. Gold and events are left to the caller.
 */
#include "sim/craft/craft.hpp"

#include <algorithm>

#include "sim/core/check.hpp"
#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"

namespace zun {

namespace {

constexpr uint64_t kCraftTag = purpose_tag("craft.roll");

}  // namespace

std::optional<Item> craft_item(const Item& item, uint8_t mode, int32_t luck) {
  const ItemView v = item.expand();
  if (mode == kCraftAdd && v.affix_count >= v.mod_slots()) return std::nullopt;
  if (mode != kCraftAdd && v.affix_count == 0) return std::nullopt;
  if (item.craft_count == kCraftLocked) return std::nullopt;

  Item out = item;
  out.stored = {};
  uint32_t taken = 0;
  for (uint8_t i = 0; i < v.affix_count; ++i) {
    out.stored[i] = StoredAffix{v.affixes[i].stat, v.affixes[i].roll};
    // One bit per stat already present, for roll_affix; a stat must stay below 32 to fit.
    taken |= 1u << v.affixes[i].stat;
  }
  out.stored_count = v.affix_count;
  out.craft_count = static_cast<uint16_t>(item.craft_count + 1);

  Rng s{fold(fold(keyed(item.seed, kCraftTag), item.craft_count), mode)};
  uint32_t q = 10u * item.level / 25u + 10u;
  if (item.rarity == kRarityElite || item.rarity == kRarityLegendary || item.rarity == kRarityRelic) q += 10;
  // Luck held to 0..50 keeps the divisor at 50 or more: a level 50 elite has q = 40, and luck 20
  // makes it 40 * 100 / 80 = 50.
  const uint32_t d = q * 100 / static_cast<uint32_t>(100 - std::min(std::max(luck, 0), 50));

  if (mode == kCraftAdd) {
    const auto a = roll_affix(s, v.base().slot, taken, d);
    if (!a) return std::nullopt;
    out.stored[out.stored_count++] = *a;
  } else if (mode == kCraftReroll) {
    for (uint8_t i = 0; i < out.stored_count; ++i) out.stored[i].roll = best_roll(s, d);
  } else {
    out.stored = {};
    out.stored_count = 0;
  }
  return out;
}

namespace craft_rules {

template <std::size_t N>
std::optional<uint32_t> salvage(ItemList<N>& list, std::size_t i) {
  if (i >= list.size() || list[i].fav != 0) return std::nullopt;
  return list.erase(i).sell_value();
}
// The template body lives in this source file, so another list capacity needs its own
// instantiation to link.
template std::optional<uint32_t> salvage<kBagCap>(Bag&, std::size_t);
template std::optional<uint32_t> salvage<kStashCap>(Stash&, std::size_t);

bool toggle_favourite(PlayerLoot& pl, uint8_t arg) {
  Item* it = nullptr;
  if (arg <= kArgStashLast) {
    if (arg < pl.stash.size()) it = &pl.stash[arg];
  } else if (arg >= kArgEquipFirst && arg < kArgEquipFirst + kEquipSlots) {
    std::optional<Item>& e = pl.equipment[arg - kArgEquipFirst];
    if (e) it = &*e;
  } else if (arg >= kArgBagFirst) {
    if (static_cast<std::size_t>(arg - kArgBagFirst) < pl.bag.size()) it = &pl.bag[arg - kArgBagFirst];
  }
  // Arguments between the equipment and bag ranges, empty slots and indexes past the end leave
  // nothing to flip.
  if (it == nullptr) return false;
  it->fav = it->fav == 0 ? 1 : 0;
  return true;
}

}  // namespace craft_rules

}  // namespace zun
