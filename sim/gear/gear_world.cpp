// World operations of the equipment (built once the world embeds LootState).
#include "sim/world/world.hpp"

#ifdef ZUN_WORLD_EMBEDS_LOOT
#include "sim/gear/gear.hpp"
#include "sim/fame/fame.hpp"
#include "sim/stats/derived.hpp"

namespace zun {

namespace {
uint8_t rank_of(const World& w, uint8_t p) { return fame_rank(at(w.fame, p)); }
}  // namespace

// The order matters: derive_stats is handed the class bonus written just before it, and the old
// max_hp must survive until the heal has been worked out.
void refresh_gear_stats(World& w, uint8_t p) {
  GearStats& g = at(w.gear, p);
  g = gear_stats(w.loot.of(p).equipment);
  w.classes[p].class_bonus = g.class_bonus;
  PlayerSlot& s = w.players[p];
  const int32_t m = derive_stats(w.boons[p], w.classes[p], stat_sources(g, w.heirs[p], s.bloodrage)).max_hp;
  // Gear raised in the town heals by the rise; on a floor it does not.
  if (w.floor == 0 && m > s.max_hp && !s.downed) s.hp = sat_i32(static_cast<int64_t>(s.hp) + m - s.max_hp);
  // In town, 50 of 100 hp with a new maximum of 120 becomes 70 of 120; on a floor it stays 50. If
  // the maximum falls below hp, hp is cut to it.
  s.max_hp = m;
  s.hp = std::min(s.hp, m);
}

void auto_equip(World& w, uint8_t p, bool from_bag) {
  // Stops when nothing moved, so no new loot version or rebuild of the totals follows an empty
  // attempt.
  if (!gear_rules::auto_equip(w.loot.of(p), from_bag, rank_of(w, p))) return;
  w.loot.bump();
  refresh_gear_stats(w, p);
}

bool equip_from_bag(World& w, uint8_t p, std::size_t index) {
  PlayerLoot& pl = w.loot.of(p);
  if (!gear_rules::equip_from(pl.bag, pl.equipment, index, rank_of(w, p))) return false;
  refresh_gear_stats(w, p);
  w.loot.bump();
  return true;
}

bool equip_from_stash(World& w, uint8_t p, std::size_t index) {
  PlayerLoot& pl = w.loot.of(p);
  if (!gear_rules::equip_from(pl.stash, pl.equipment, index, rank_of(w, p))) return false;
  refresh_gear_stats(w, p);
  w.loot.bump();
  return true;
}

bool unequip(World& w, uint8_t p, uint8_t slot, bool at_chest) {
  if (!gear_rules::unequip(w.loot.of(p), slot, at_chest)) return false;
  refresh_gear_stats(w, p);
  w.loot.bump();
  return true;
}

// Writes the place directly: the wear rank is not asked, and an item already there is replaced,
// not moved to a list.
void equip_item(World& w, uint8_t p, const Item& it) {
  w.loot.of(p).equipment[equip_index(it)] = it;
  refresh_gear_stats(w, p);
}

// Fists, or a class without a match, empties the weapon place.
void equip_weapon_class(World& w, uint8_t p, uint8_t weapon_class) {
  w.loot.of(p).equipment[kEquipWeapon] = find_weapon_of_class(weapon_class);
  refresh_gear_stats(w, p);
}

}  // namespace zun
#endif
