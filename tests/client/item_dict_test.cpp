// The item dictionary as the scripts see it, read through the stash of `loot_bag`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/world/world.hpp"
#include "standin_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

// An item of base row `row` whose affixes are exactly `affixes` (a crafted item stores them).
Item item_of(uint8_t row, uint16_t level, uint8_t rarity, std::vector<StoredAffix> affixes = {}) {
  // Setting craft_count also makes the dictionary report the item as crafted. Affixes keep the
  // order given, and nothing checks how many fit, so callers must keep the list short.
  Item it = Item::make(77, level, rarity, 0);
  it.forced_base = uint8_t(row + 1);
  it.craft_count = 1;
  for (const StoredAffix& a : affixes) it.stored[it.stored_count++] = a;
  return it;
}

class ItemDict : public LinkedEngine {
 protected:
  // The dictionaries of `items`, in order.
  std::vector<Value> dicts(const std::vector<Item>& items) {
    // Each call builds its own node and runs one frame, because the stash is reached through the
    // running world without a check. loot_bag is called after the stash has been refilled, so the
    // items take the full path that scripts use.
    standin::ObjectPtr o = ready_node({{"mob_count", Value::integer(10)}});
    engine.physics_process(o, 1.0 / 30);
    Stash& stash = horde(o).solo()->world->loot.of(0).stash;
    // Starting from an empty stash makes result i belong to item i, which the table tests below
    // rely on.
    stash.clear();
    for (const Item& it : items) stash.push_back(it);
    const Value bag = call(o, "loot_bag");
    return bag.find("stash")->items;
  }
  // at(0) throws when the stash list comes back empty, where an unchecked index would be
  // undefined.
  Value dict(const Item& item) { return dicts({item}).at(0); }
};

// These sixteen keys open the dictionary of each kind of item tested here. The kinds differ in
// what follows, so a new common key belongs in this list at its exact place.
const std::vector<std::string> kHead = {"name",        "base",      "base_id",     "fav",    "heir",
                                        "mod_slots",   "craft_cost", "can_enchant", "can_reroll", "crafted",
                                        "slot",        "rarity",    "rarity_name", "wear_rank", "ilvl",
                                        "salvage"};

std::vector<std::string> with_head(std::vector<std::string> tail) {
  std::vector<std::string> all = kHead;
  all.insert(all.end(), tail.begin(), tail.end());
  return all;
}

// The comparison covers order as well as presence. A key that does not apply is left out entirely,
// not stored as a null value, so scripts must test for it before reading.
TEST_F(ItemDict, KeysInOrderForEachKindOfItem) {
  const std::vector<Value> d = dicts({
      item_of(1, 10, kRarityRare),        // Machete: a weapon
      item_of(5, 10, kRarityRare),        // Leather Cap: armour
      item_of(17, 10, kRarityRare),       // Ruby Ring: neither
      item_of(63, 10, kRarityRelic),      // Iron Vow
      item_of(0, 10, kRarityLegendary),   // a Legendary weapon
  });
  const std::vector<std::string> tail = {"gear_slots", "totals", "implicit", "mods"};
  EXPECT_EQ(keys_of(d[0]), with_head({"weapon", "weapon_dmg", "weapon_rate", "weapon_hits", "weapon_ranged",
                                      "armor_class", "gear_slots", "totals", "implicit", "mods"}));
  EXPECT_EQ(keys_of(d[1]), with_head({"armor_class", "armor_name", "armor_value", "armor_speed", "gear_slots",
                                      "totals", "implicit", "mods"}));
  EXPECT_EQ(keys_of(d[2]), with_head({"armor_class", "gear_slots", "totals", "implicit", "mods"}));
  // A relic ends with the `relic` flag after its power. The Legendary weapon below has the two
  // power keys but no flag.
  EXPECT_EQ(keys_of(d[3]), with_head({"armor_class", "gear_slots", "totals", "implicit", "mods", "power",
                                      "power_text", "relic"}));
  EXPECT_EQ(keys_of(d[4]), with_head({"weapon", "weapon_dmg", "weapon_rate", "weapon_hits", "weapon_ranged",
                                      "armor_class", "gear_slots", "totals", "implicit", "mods", "power",
                                      "power_text"}));
}

TEST_F(ItemDict, ACommonLevelZeroItemWithoutAffixes) {
  Item club = Item::make(5, 0, kRarityCommon, 0);  // never crafted: a Common rolls no affix
  // The field counts from one, so 26 means row 25, which is the base_id expected below.
  club.forced_base = 26;                            // Club: one implicit, +4 max HP
  const Value d = dict(club);
  EXPECT_EQ(d.find("name")->s, "Club");
  EXPECT_EQ(d.find("base")->s, "Club");
  EXPECT_EQ(d.find("base_id")->i, 25);
  // The cost is (affixes + 1) x level x 10, with level 0 counted as 1: (0 + 1) x 1 x 10 = 10.
  EXPECT_EQ(d.find("craft_cost")->i, 10);
  EXPECT_EQ(d.find("salvage")->i, 10);
  EXPECT_EQ(d.find("ilvl")->i, 0);
  EXPECT_FALSE(d.find("can_reroll")->b);
  EXPECT_TRUE(d.find("can_enchant")->b);
  EXPECT_FALSE(d.find("crafted")->b);
  EXPECT_EQ(d.find("mod_slots")->i, 3);
  EXPECT_EQ(d.find("rarity_name")->s, "Common");
  EXPECT_TRUE(d.find("mods")->items.empty());
  // With no affixes present, the 4 can come from the implicit alone, so this shows that totals
  // include implicits. The other 19 stats must be exactly 0.
  std::vector<int32_t> totals(20, 0);
  totals[kStatMaxHp] = 4;
  EXPECT_EQ(d.find("totals")->i32, totals);
  ASSERT_EQ(d.find("implicit")->items.size(), 1u);
  EXPECT_EQ(d.find("implicit")->items[0].find("text")->s, "+4 max HP");
  EXPECT_EQ(d.find("implicit")->items[0].find("q")->f, 0.5);
}

TEST_F(ItemDict, SwordDamageAndRate) {
  // A Machete (Sword: 20 damage, 10-tick interval, no attack-damage implicit) of level 10 with one
  // attack-damage affix: roll 22938 gives 5 + 22938 x 20 / 65535 = 12 at quality 350.
  const Value d = dict(item_of(1, 10, kRarityRare, {{kStatAttackDamage, 22938}}));
  EXPECT_EQ(d.find("name")->s, "Devastating Machete");
  EXPECT_EQ(d.find("weapon")->s, "Sword");
  // Each division drops the remainder: 280 x 20 / 100 = 56, then 56 x 112 / 100 = 62.72, reported
  // as 62.
  EXPECT_EQ(d.find("weapon_dmg")->i, 62);  // ((20 x 10 + 80) x 20 / 100) x 112 / 100 = 56 x 112 / 100
  // 30 ticks a second divided by the 10-tick interval gives 3 attacks a second.
  EXPECT_EQ(d.find("weapon_rate")->f, 3.0);
  EXPECT_EQ(d.find("weapon_hits")->i, 5);
  EXPECT_FALSE(d.find("weapon_ranged")->b);
  EXPECT_EQ(d.find("armor_class")->i, 0);
  EXPECT_EQ(d.find("totals")->i32[kStatAttackDamage], 12);
  ASSERT_EQ(d.find("mods")->items.size(), 1u);
  EXPECT_EQ(d.find("mods")->items[0].find("text")->s, "+12% attack damage");
  // The quality is held as a float and widened, so the expected value takes the same path. A plain
  // 0.35 is a different double and would fail the exact comparison.
  EXPECT_EQ(d.find("mods")->items[0].find("q")->f, double(0.35f));
  // The first factor is the affix count plus one, not the craft count: the full helm further down
  // was also crafted once, but pays for four affixes.
  EXPECT_EQ(d.find("craft_cost")->i, 200);  // (1 + 1) x 10 x 10
  EXPECT_TRUE(d.find("crafted")->b);
  EXPECT_TRUE(d.find("can_reroll")->b);
  EXPECT_EQ(d.find("gear_slots")->i32, std::vector<int32_t>{0});
}

// The rate is 30 divided by the attack interval in ticks: 8 for the bow gives 3.75, 7 for the
// dagger about 4.29 and 12 for the hammer and spear 2.5. The division is done in float before
// widening, which matters for the dagger, whose rate is not exact.
TEST_F(ItemDict, WeaponsByClass) {
  struct Case {
    uint8_t row;
    const char* weapon;
    double rate;
    int64_t hits;
    bool ranged;
  } cases[] = {
      {23, "Bow", double(30.0f / 8.0f), 1, true},  // Hunting Bow
      {22, "Dagger", double(30.0f / 7.0f), 2, false},
      {2, "Hammer", 2.5, 5, false},  // War Hammer
      {24, "Spear", 2.5, 5, false},
  };
  std::vector<Item> items;
  for (const Case& c : cases) items.push_back(item_of(c.row, 1, kRarityRare));
  const std::vector<Value> d = dicts(items);
  // All items went through the stash in one call, so the index alone links a result to its case.
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(d[i].find("weapon")->s, cases[i].weapon);
    EXPECT_EQ(d[i].find("weapon_rate")->f, cases[i].rate) << cases[i].weapon;
    EXPECT_EQ(d[i].find("weapon_hits")->i, cases[i].hits) << cases[i].weapon;
    EXPECT_EQ(d[i].find("weapon_ranged")->b, cases[i].ranged) << cases[i].weapon;
  }
}

TEST_F(ItemDict, ArmourClasses) {
  struct Case {
    uint8_t row;
    int64_t cls;
    const char* name;
    int64_t value, speed;
  } cases[] = {
      {5, 1, "Light", 1, 2},    // Leather Cap
      {9, 2, "Medium", 2, 0},   // Mirage Helmet
      {13, 3, "Heavy", 4, -3},  // Dragonscale Helm
  };
  std::vector<Item> items;
  for (const Case& c : cases) items.push_back(item_of(c.row, 1, kRarityMagic));
  // The ring is added after the cases and has no row of its own. The loop stops before it, and it
  // is checked separately as an item with class 0 and no armour name.
  items.push_back(item_of(19, 1, kRarityMagic));  // Emerald Ring
  const std::vector<Value> d = dicts(items);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(d[i].find("armor_class")->i, cases[i].cls);
    EXPECT_EQ(d[i].find("armor_name")->s, cases[i].name);
    EXPECT_EQ(d[i].find("armor_value")->i, cases[i].value);
    EXPECT_EQ(d[i].find("armor_speed")->i, cases[i].speed);
    EXPECT_EQ(d[i].find("weapon"), nullptr);
  }
  EXPECT_EQ(d[3].find("armor_class")->i, 0);
  EXPECT_EQ(d[3].find("armor_name"), nullptr);
}

TEST_F(ItemDict, ModSlotsAndWearRanks) {
  struct Case {
    uint8_t row, rarity;
    int64_t mod_slots, wear_rank;
    const char* rarity_name;
  } cases[] = {
      {17, kRarityRare, 6, 0, "Rare"},            // a ring: 6 + 1 is capped at 6
      {5, kRarityCommon, 3, 0, "Common"},
      {5, kRarityMagic, 3, 0, "Magic"},
      {5, kRarityRare, 4, 0, "Rare"},
      {5, kRarityElite, 5, 2, "Elite"},
      {5, kRarityLegendary, 6, 4, "Legendary"},
      {61, kRarityRelic, 0, 0, "Relic"},
  };
  std::vector<Item> items;
  for (const Case& c : cases) items.push_back(item_of(c.row, 5, c.rarity));
  // A full Rare helm: four affixes in four slots leaves nothing to enchant.
  items.push_back(item_of(5, 5, kRarityRare, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
  const std::vector<Value> d = dicts(items);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(d[i].find("mod_slots")->i, cases[i].mod_slots) << i;
    EXPECT_EQ(d[i].find("wear_rank")->i, cases[i].wear_rank) << i;
    EXPECT_EQ(d[i].find("rarity_name")->s, cases[i].rarity_name) << i;
    // These items hold no affixes, so one can be added exactly when there is a slot at all. The
    // Relic, with 0 slots, is the case that says no.
    EXPECT_EQ(d[i].find("can_enchant")->b, cases[i].mod_slots > 0) << i;
  }
  // The full helm was pushed last, behind the cases, so back() finds it however many cases there
  // are.
  const Value& full = d.back();
  EXPECT_FALSE(full.find("can_enchant")->b);
  // Four affixes plus one, times level 5, times 10, makes 250.
  EXPECT_EQ(full.find("craft_cost")->i, 5 * 5 * 10);
}

TEST_F(ItemDict, LegendaryAndRelicPowers) {
  // The first two items differ in rarity alone, so the missing power on the Elite comes from its
  // rarity and not from its base or level.
  const Item legendary = item_of(5, 20, kRarityLegendary);
  const Item elite = item_of(5, 20, kRarityElite);
  const Item vow = item_of(63, 20, kRarityRelic);
  // The base's slot makes an item a relic, not its rarity. This one stays an amulet and has
  // neither a power nor the flag.
  const Item not_a_relic = item_of(21, 20, kRarityRelic);  // rarity 5 on an amulet base
  const std::vector<Value> d = dicts({legendary, elite, vow, not_a_relic});
  // The expected power is looked up through the item's own choice, so the test holds when the
  // table is reordered. at() throws if the choice lies outside the table.
  const LegendaryPower& p = kLegendaryPowerTable.at(legendary.legendary_power());
  EXPECT_EQ(d[0].find("power")->s, p.name);
  EXPECT_EQ(d[0].find("power_text")->s, p.text);
  EXPECT_EQ(d[0].find("relic"), nullptr);
  EXPECT_EQ(d[1].find("power"), nullptr);
  EXPECT_EQ(d[1].find("power_text"), nullptr);
  EXPECT_EQ(d[2].find("power")->s, "Iron Vow");
  EXPECT_EQ(d[2].find("power_text")->s, "Take 35% less damage, but move 20% slower");
  EXPECT_TRUE(d[2].find("relic")->b);
  EXPECT_EQ(d[2].find("slot")->s, "Relic");
  // These are places in the equipment, not positions in hero_looks, where 6 is the ring.
  EXPECT_EQ(d[2].find("gear_slots")->i32, std::vector<int32_t>{6});
  EXPECT_EQ(d[2].find("mod_slots")->i, 0);
  EXPECT_FALSE(d[2].find("can_enchant")->b);
  EXPECT_EQ(d[3].find("relic"), nullptr);
  EXPECT_EQ(d[3].find("power"), nullptr);
  EXPECT_EQ(d[3].find("slot")->s, "Amulet");
  EXPECT_EQ(d[3].find("gear_slots")->i32, std::vector<int32_t>{7});
}

TEST_F(ItemDict, EveryRelicText) {
  const char* texts[] = {
      "Hits finish foes under 15% health (not bosses)", "3% of all the damage you deal heals you",
      "Take 35% less damage, but move 20% slower",      "Double gold from kills, half the item drops",
      "+50% vs elites and bosses, -20% vs the rest",    "Each dodge sets off a shock around you",
  };
  std::vector<Item> items;
  // Rows 61 to 66 are the relic bases in the order of `texts`: Iron Vow in row 63 takes the third
  // text. Moving a row in the base table breaks this pairing.
  for (uint8_t r = 61; r <= 66; ++r) items.push_back(item_of(r, 1, kRarityRelic));
  const std::vector<Value> d = dicts(items);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(d[i].find("power")->s, kItemBaseTable[61 + i].name);
    EXPECT_EQ(d[i].find("power_text")->s, texts[i]);
  }
}

TEST_F(ItemDict, StatLineQualityAndTotals) {
  // Stat 9 (gold) twice is impossible from rolls but a stored list may hold it; both lines count.
  const Value d = dict(item_of(17, 1, kRarityRare, {{9, 65535}, {8, 0}, {9, 0}}));
  const std::vector<Value>& mods = d.find("mods")->items;
  ASSERT_EQ(mods.size(), 3u);
  EXPECT_EQ(keys_of(mods[0]), (std::vector<std::string>{"text", "q"}));
  // A roll of 65535 is quality 1 and gives the top of the range, 25. A roll of 0 is quality 0 but
  // still gives the bottom, here 10 for stat 8 and 5 for the second gold line.
  EXPECT_EQ(mods[0].find("q")->f, 1.0);
  EXPECT_EQ(mods[0].find("text")->s, "+25% gold");
  EXPECT_EQ(mods[1].find("q")->f, 0.0);
  EXPECT_EQ(mods[1].find("text")->s, "+10 px pickup reach");
  const std::vector<int32_t>& totals = d.find("totals")->i32;
  ASSERT_EQ(totals.size(), 20u);
  // Both gold lines are summed, 25 + 5 = 30, so a repeated stat does not overwrite the earlier
  // one.
  EXPECT_EQ(totals[9], 25 + 5);
  EXPECT_EQ(totals[8], 10);
  EXPECT_EQ(totals[kStatBurnChance], 4);  // the Ruby Ring's implicit
}

TEST_F(ItemDict, FavouriteAndHeirRank) {
  // The highest roll puts the affix at the top of its range, which makes the effect of the heir
  // rank easy to follow.
  Item it = item_of(5, 1, kRarityRare, {{kStatMaxHp, 65535}});
  it.fav = 1;
  it.heir = 2;
  const Value d = dict(it);
  EXPECT_TRUE(d.find("fav")->b);
  EXPECT_EQ(d.find("heir")->i, 2);
  // The heir rank lifts affix values by 25 % a rank: 12 max HP at level 1 (3..12 scaled by 104 %) x 150 %.
  EXPECT_EQ(d.find("mods")->items[0].find("text")->s, "+18 max HP");
}

}  // namespace
}  // namespace zun
