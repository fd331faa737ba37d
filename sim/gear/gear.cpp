/*
 * Sums worn items into gear totals and moves items between a player's bag, stash and equipment.
 * The moving rules work on one loot record and report whether it changed; they do not touch the
 * totals, so a caller must rebuild those with gear_stats afterwards. The wear rank from fame gates
 * putting items on, but neither taking them off nor the sums.
 */
#include "sim/gear/gear.hpp"

#include <array>

#include "sim/core/check.hpp"
#include "sim/fame/fame.hpp"

namespace zun {

namespace {

// The totals wrap on overflow rather than saturate.
void add_wrap(int32_t& total, int32_t v) {
  // Adding as unsigned gives a defined wrap-around where signed overflow would be undefined
  // behaviour.
  total = static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(v));
}

void add_line(GearStats& g, uint8_t stat, int32_t v) {
  int32_t* field = nullptr;
  switch (stat) {
    case kStatAttackDamage: field = &g.attack_damage; break;
    case kStatAttackSpeed: field = &g.attack_speed; break;
    case kStatCritChance: field = &g.crit_chance; break;
    case kStatCritDamage: field = &g.crit_damage; break;
    case kStatBurnChance: field = &g.burn_chance; break;
    case kStatMaxHp: field = &g.max_hp; break;
    case kStatArmor: field = &g.armor; break;
    case kStatMoveSpeed: field = &g.move_speed; break;
    case kStatPickupReach: field = &g.pickup_reach; break;
    case kStatGold: field = &g.gold_pct; break;
    case kStatLuck: field = &g.luck; break;
    case kStatBoonDamage: field = &g.boon_damage; break;
    case kStatHealPer20Kills: field = &g.heal_per_20_kills; break;
    case kStatChillChance: field = &g.chill_chance; break;
    case kStatMinionDamage: field = &g.minion_damage; break;
    case kStatMinionHealth: field = &g.minion_health; break;
    case kStatWarriorSkills:
    case kStatRogueSkills:
    case kStatWizardSkills: {
      uint8_t& b = g.class_bonus[stat - kStatWarriorSkills];
      // Summed in 64 bits and held to 0..255 before narrowing: 250 + 10 gives 255 rather than
      // wrapping to 4.
      const int64_t sum = static_cast<int64_t>(b) + v;
      b = static_cast<uint8_t>(sum > 255 ? 255 : sum < 0 ? 0 : sum);
      return;
    }
    default: return;  // boon cooldowns are not summed
  }
  add_wrap(*field, v);
}

}  // namespace

uint8_t equip_index_of_slot(uint8_t gear_slot) {
  static constexpr std::array<uint8_t, 8> kIndex = {kEquipWeapon, kEquipHead, kEquipChest, kEquipHands,
                                                    kEquipFeet,   kEquipRing, kEquipAmulet, kEquipRelic};
  return at(kIndex, gear_slot);
}

uint8_t equip_index(const Item& it) { return equip_index_of_slot(it.base().slot); }

GearStats gear_stats(const Equipment& eq) {
  GearStats g;
  for (const std::optional<Item>& slot : eq) {
    if (!slot) continue;
    const Item& it = *slot;
    const ItemView v = it.expand();
    const ItemBase& b = v.base();
    if (b.slot == kSlotWeapon) {
      g.weapon_class = b.weapon_class;
      g.weapon_level = it.level;
      // Level 1 gives 0 and level 10 gives 180; level 0 is treated as 1, so the bonus does not go
      // negative.
      g.weapon_bonus_pct = 20 * std::max<int32_t>(it.level, 1) - 20;
    }
    const std::size_t ac = b.armour_class;
    // Whole division drops the rest: a level 10 heavy piece adds (40 + 100) * 4 / 100 = 5, a light
    // one 1. Class 0 adds nothing.
    add_wrap(g.armor, (4 * static_cast<int32_t>(it.level) + 100) * at(kArmourFactor, ac) / 100);
    add_wrap(g.move_speed, at(kMoveModifier, ac));
    const uint8_t power = it.legendary_power();
    if (power != kNoLegendaryPower) g.legendary_powers |= 1u << power;
    if (it.rarity == kRarityRelic && v.base_index >= kFirstRelicBase && v.base_index < kFirstRelicBase + kRelicBaseCount)
      g.relic_kind = static_cast<uint8_t>(v.base_index - kFirstRelicBase);
    for (uint8_t i = 0; i < v.implicit_count; ++i) add_line(g, v.implicits[i].stat, v.implicits[i].value);
    for (uint8_t i = 0; i < v.affix_count; ++i) add_line(g, v.affixes[i].stat, v.affixes[i].value);
  }
  return g;
}

std::optional<Item> find_weapon_of_class(uint8_t weapon_class) {
  if (weapon_class == kWeaponFists) return std::nullopt;
  // Seeds are tried in ascending order, so the same class gives the same item on each call.
  for (uint64_t seed = 0; seed < 100000; ++seed) {
    const Item it = Item::make(seed, 10, kRarityCommon, 0);
    const ItemBase& b = it.base();
    if (b.slot == kSlotWeapon && b.weapon_class == weapon_class) return it;
  }
  return std::nullopt;
}

uint32_t required_fame_points(std::span<const Item> first, std::span<const Item> second,
                              std::span<const std::optional<Item>> equipment) {
  const uint8_t rank = required_fame_rank(0, first, second, equipment);
  return at(kFameRanks, rank).threshold;
}

namespace gear_rules {

template <std::size_t N>
bool equip_from(ItemList<N>& list, Equipment& eq, std::size_t i, uint8_t fame_rank) {
  if (i >= list.size()) return false;
  // A copy is needed, since the list entry is overwritten or erased before the item reaches its
  // place.
  const Item it = list[i];
  if (!can_wear(fame_rank, it)) return false;
  std::optional<Item>& place = eq[equip_index(it)];
  if (place) {
    list[i] = *place;
  } else {
    list.erase(i);
  }
  place = it;
  return true;
}
// The template body lives in this source file, so a list type used from other files needs its
// instantiation here to link.
template bool equip_from<kBagCap>(Bag&, Equipment&, std::size_t, uint8_t);
template bool equip_from<kStashCap>(Stash&, Equipment&, std::size_t, uint8_t);

bool unequip(PlayerLoot& pl, uint8_t g, bool at_chest) {
  if (g >= kEquipSlots || !pl.equipment[g]) return false;
  // The bag is tried first, and the stash only at the chest. The place is emptied only after a
  // push succeeded, so an item that finds no room stays worn.
  if (!pl.bag.push_back(*pl.equipment[g]) && !(at_chest && pl.stash.push_back(*pl.equipment[g]))) return false;
  pl.equipment[g].reset();
  return true;
}

namespace {
// Greedy fill: each pass takes the wearable item with the highest order key whose place is empty,
// then scans again. With rings of key 5 and 9 and no ring worn, 9 moves and 5 stays. Each pass
// that moves an item fills a place, so the loop ends.
template <std::size_t N>
bool fill_from(ItemList<N>& list, Equipment& eq, bool skip_weapon, uint8_t fame_rank) {
  bool moved = false;
  for (;;) {
    std::size_t best = list.size();
    uint32_t best_key = 0;
    uint8_t best_index = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Item& it = list[i];
      if (!can_wear(fame_rank, it)) continue;
      const uint8_t e = equip_index(it);
      if (eq[e] || (skip_weapon && e == kEquipWeapon)) continue;
      const uint32_t key = it.order_key();
      // best equal to the list size means nothing found yet, which lets an item of key 0 be
      // chosen. On equal keys the earlier item stays chosen.
      if (best == list.size() || key > best_key) {
        best = i;
        best_key = key;
        best_index = e;
      }
    }
    if (best == list.size()) return moved;
    eq[best_index] = list.erase(best);
    moved = true;
  }
}
}  // namespace

bool auto_equip(PlayerLoot& pl, bool from_bag, uint8_t fame_rank) {
  // A picked-up weapon never takes the empty weapon place by itself.
  return from_bag ? fill_from(pl.bag, pl.equipment, true, fame_rank)
                  : fill_from(pl.stash, pl.equipment, false, fame_rank);
}

}  // namespace gear_rules

}  // namespace zun
