/*
 * Turns one simulation item into the dictionary that views read. The item is expanded first, and
 * its base row and stat counts are checked before anything indexes with them. The implicit and
 * affix lines are then summed into one total per stat, and the attack damage total feeds the
 * weapon's shown damage. Both lists also go out line by line through one shared helper. Weapon,
 * armour and power keys exist just for items that have them, so a reader must test for those keys.
 */
#include "client/views/item_dict.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "sim/combat/weapons.hpp"
#include "sim/core/check.hpp"
#include "sim/fame/fame.hpp"
#include "sim/gear/gear.hpp"

namespace zun {
namespace {

constexpr std::array<std::string_view, kRarityCount> kRarityNames = {"Common", "Magic",     "Rare",
                                                                     "Elite",  "Legendary", "Relic"};
constexpr std::array<std::string_view, 8> kSlotNames = {"Weapon", "Head", "Chest", "Hands",
                                                        "Feet",   "Ring", "Amulet", "Relic"};
// Entry 0 is a placeholder for items with no armour class; item_to_dict looks up names from class
// 1 upward.
constexpr std::array<std::string_view, 4> kArmourNames = {"", "Light", "Medium", "Heavy"};
// Indexed by base row minus kFirstRelicBase, so the order must follow the relic rows of
// kItemBaseTable.
constexpr std::array<std::string_view, kRelicBaseCount> kRelicTexts = {
    "Hits finish foes under 15% health (not bosses)",
    "3% of all the damage you deal heals you",
    "Take 35% less damage, but move 20% slower",
    "Double gold from kills, half the item drops",
    "+50% vs elites and bosses, -20% vs the rest",
    "Each dodge sets off a shock around you",
};

zx::String text(std::string_view s) { return zx::String(s); }

}  // namespace

zx::Array item_stats_to_array(std::span<const ItemStat> stats) {
  zx::Array out;
  for (const ItemStat& s : stats) {
    zx::Dictionary line;
    line["text"] = zx::String(s.text());
    // Quality is held in thousandths: 750 goes out as 0.75.
    line["q"] = double(float(s.quality) / 1000.0f);
    out.push_back(line);
  }
  return out;
}

zx::Dictionary item_to_dict(const Item& item) {
  const ItemView v = item.expand();
  // These checks must stay ahead of the table lookup and the two spans, which use the numbers as
  // they are.
  check(v.base_index < kBaseCount, "item base row out of range");
  check(v.implicit_count <= v.implicits.size(), "more than 3 implicit stats");
  check(v.affix_count <= v.affixes.size(), "more than 6 affix stats");
  const ItemBase& base = kItemBaseTable[v.base_index];
  const std::span<const ItemStat> implicits(v.implicits.data(), v.implicit_count);
  const std::span<const ItemStat> affixes(v.affixes.data(), v.affix_count);

  zx::PackedInt32Array totals;
  totals.resize(kStatCount);
  int32_t* t = totals.ptrw();
  // The position in totals is the row of kAffixTable, and a line counts when its stat id equals
  // that row's. An implicit 5 and an affix 7 of one stat give 12. Negative values survive the
  // unsigned sum: 10 and -3 give 7.
  for (uint8_t stat = 0; stat < kStatCount; ++stat) {
    uint32_t sum = 0;  // wraps, as the gear totals do
    for (const ItemStat& s : implicits) sum += s.stat == kAffixTable[stat].stat ? uint32_t(s.value) : 0u;
    for (const ItemStat& s : affixes) sum += s.stat == kAffixTable[stat].stat ? uint32_t(s.value) : 0u;
    t[stat] = int32_t(sum);
  }

  const uint32_t n = v.affix_count;
  const int64_t level1 = std::max<int64_t>(item.level, 1);
  const uint8_t mod_slots = v.mod_slots();
  const uint32_t value = item.sell_value();  // craft cost and salvage follow one rule
  zx::Dictionary d;
  d["name"] = zx::String(v.name());
  d["base"] = text(base.name);
  d["base_id"] = int64_t(v.base_index);
  d["fav"] = item.fav != 0;
  d["heir"] = int64_t(item.heir);
  d["mod_slots"] = int64_t(mod_slots);
  d["craft_cost"] = int64_t(value);
  // With 3 affixes and 4 mod slots both flags are true; with no affix there is nothing to reroll.
  d["can_enchant"] = n < mod_slots;
  d["can_reroll"] = n > 0;
  d["crafted"] = item.craft_count != 0;
  d["slot"] = text(at(kSlotNames, base.slot));
  d["rarity"] = int64_t(item.rarity);
  d["rarity_name"] = text(at(kRarityNames, item.rarity));
  d["wear_rank"] = int64_t(wear_rank(item.rarity));
  d["ilvl"] = int64_t(item.level);
  d["salvage"] = int64_t(value);
  if (base.slot == kSlotWeapon) {
    // Damage example: level 10, base damage 50 and an attack damage total of 20 give (200 + 80) *
    // 50 / 100 = 140, then 140 * 120 / 100 = 168.
    const WeaponDef& w = at(kWeapons, base.weapon_class);
    // Both divisions truncate toward zero; 64-bit so no level or bonus can overflow.
    const int64_t dmg = (20 * level1 + 80) * int64_t(w.base_damage) / 100 * (int64_t(t[kStatAttackDamage]) + 100) / 100;
    d["weapon"] = text(w.name);
    d["weapon_dmg"] = dmg;
    // The floor of 1 keeps an interval of 0 from dividing by zero. An interval of 15 gives a rate
    // of 2.
    d["weapon_rate"] = double(30.0f / float(std::max<int32_t>(w.base_interval, 1)));
    d["weapon_hits"] = int64_t(w.shown_hits);
    d["weapon_ranged"] = base.weapon_class == kWeaponBow;
  }
  d["armor_class"] = int64_t(base.armour_class);
  if (base.armour_class >= 1) {
    // Classes above 3 borrow the heavy row so the lookups stay in range, while armor_class keeps
    // the stored number.
    const size_t ac = std::min<size_t>(base.armour_class, 3);
    d["armor_name"] = text(kArmourNames[ac]);
    d["armor_value"] = int64_t(kArmourFactor[ac]);
    d["armor_speed"] = int64_t(kMoveModifier[ac]);
  }
  d["gear_slots"] = zx::PackedInt32Array{int32_t(equip_index_of_slot(base.slot))};
  d["totals"] = totals;
  d["implicit"] = item_stats_to_array(implicits);
  d["mods"] = item_stats_to_array(affixes);
  const uint8_t power = item.legendary_power();
  if (power != kNoLegendaryPower) {
    d["power"] = text(at(kLegendaryPowerTable, power).name);
    d["power_text"] = text(at(kLegendaryPowerTable, power).text);
  }
  // This runs after the legendary block so that a relic's own name and text replace any power
  // written there. The row test also keeps the subtraction from going below zero.
  if (item.rarity == kRarityRelic && v.base_index >= kFirstRelicBase) {
    d["power"] = text(base.name);
    d["power_text"] = text(kRelicTexts[v.base_index - kFirstRelicBase]);
    d["relic"] = true;
  }
  return d;
}

}  // namespace zun
