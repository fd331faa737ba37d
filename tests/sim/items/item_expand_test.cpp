/*
 * Checks how the few fields of an Item unfold into an ItemView with its base, implicits, affixes
 * and name, and the prices and totals derived from them. A table of fixed items pins exact
 * results. Other tests sweep seeds for rules that must hold whatever is rolled, or use crafted to
 * supply an exact affix list and so test a rule apart from the random draws. The helpers change a
 * copy, which leaves the original item free for comparison. The last test checks the static tables
 * that expansion indexes.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sim/core/rng.hpp"
#include "sim/items/item.hpp"

namespace zun {
namespace {

// One expected line of an expanded item: the stat id, the final value and the 16-bit roll behind
// it.
struct Line {
  uint8_t stat;
  int32_t value;
  uint16_t roll;
};

// The base is an index into kItemBaseTable, one less than the forced_base number that selects the
// same row. Both lists are compared position by position, so their order is part of the
// expectation.
struct ExpandCase {
  Item item;
  uint8_t base;
  const char* name;
  std::vector<Line> implicits;  // roll column unused
  std::vector<Line> affixes;
};

// Overwrites both fields, so passing 0 clears one. The forced argument is a table index plus one.
// The heir rank is written raw, without the clamp of with_heir, which lets tests build items with
// ranks above the cap.
Item with(Item it, uint8_t forced, uint8_t heir) {
  it.forced_base = forced;
  it.heir = heir;
  return it;
}

// The craft count must be nonzero, or expansion would ignore the stored list and roll affixes from
// the seed instead. A list may hold at most six entries, the largest stored count that decodes.
Item crafted(Item it, std::vector<StoredAffix> list) {
  it.craft_count = 1;
  it.stored_count = static_cast<uint8_t>(list.size());
  for (size_t i = 0; i < list.size(); ++i) it.stored[i] = list[i];
  return it;
}

// Values worked out from the expansion rules by hand (draws from the item stream, value rule, heir
// bonus), e.g. Iron Plate lv 10: implicit armor 2 * 140 / 100 = 2, max HP 6 * 140 / 100 = 8; minion
// health 10 + 30148 * 25 / 65535 = 21, with heir 3: 21 * 175 / 100 = 36.
const std::vector<ExpandCase>& expand_cases() {
  // Built once on first use and then shared. The third row repeats the second with heir 3: the
  // rolls 30148 and 8198 stay the same while the values go from 21 to 36 and from 4 to 4 * 175 /
  // 100 = 7, so an heir rank raises results without disturbing the draws.
  static const std::vector<ExpandCase> cases = {
      {Item::make(1, 1, kRarityCommon, 0), 8, "Leather Boots", {{7, 3, 0}}, {}},
      {Item::make(42, 10, kRarityMagic, 0),
       32,
       "Bonebound Iron Plate of Haste",
       {{6, 2, 0}, {5, 8, 0}},
       {{16, 21, 30148}, {1, 4, 8198}}},
      {with(Item::make(42, 10, kRarityMagic, 0), 0, 3),
       32,
       "Bonebound Iron Plate of Haste",
       {{6, 2, 0}, {5, 8, 0}},
       {{16, 36, 30148}, {1, 7, 8198}}},
      {Item::make(7, 20, kRarityRare, 1),
       39,
       "Grasping Shardglass Dirk of Haste",
       {{2, 5, 0}, {3, 30, 0}},
       {{2, 5, 40304}, {0, 21, 54169}, {8, 34, 53386}, {1, 11, 59912}}},
      {Item::make(1234, 30, kRarityElite, 2),
       52,
       "Gilded Sporecap Treads of Pain",
       {{7, 2, 0}, {8, 8, 0}},
       {{5, 25, 47698}, {0, 30, 64598}, {9, 29, 60950}, {2, 8, 56634}, {4, 19, 47211}}},
      {Item::make(99, 40, kRarityLegendary, 3),
       3,
       "Necrotic Ice Sword of Pain",
       {{0, 5, 0}, {2, 3, 0}, {14, 8, 0}},
       {{15, 34, 58969}, {0, 34, 60786}, {14, 19, 57299}, {9, 22, 36466}, {11, 23, 47785}}},
      {with(Item::make(2024, 25, kRarityLegendary, 0), 1, 0),
       0,
       "Necrotic Short Sword of Blood",
       {{0, 5, 0}, {2, 2, 0}},
       {{2, 5, 20091}, {0, 27, 45137}, {11, 25, 54546}, {5, 12, 14631}, {15, 36, 64293}, {13, 3, 61885}}},
      {Item::make(5, 12, kRarityRelic, 3), 63, "Iron Vow", {}, {}},
      // Level 0: implicits unscaled (max HP stays 6), base among the level-1 rows.
      {Item::make(77, 0, kRarityRare, 0),
       6,
       "Rapid Leather Tunic of Pain",
       {{5, 6, 0}, {7, 1, 0}},
       {{9, 16, 36423}, {0, 8, 12625}, {1, 11, 59993}, {8, 15, 12050}}},
      // Crafted: stored list as given, id 25 skipped, the weight-0 boon-cooldown stat kept.
      {crafted(Item::make(8, 1, kRarityRare, 0), {{3, 65535}, {25, 1}, {12, 0}}),
       5,
       "Brutal Leather Cap of Rhythm",
       {{5, 4, 0}, {7, 1, 0}},
       {{3, 60, 65535}, {12, 3, 0}}},
  };
  return cases;
}

TEST(ItemExpand, FixedItemsMatchHandWorkedValues) {
  for (const ExpandCase& c : expand_cases()) {
    SCOPED_TRACE(c.name);
    const ItemView v = c.item.expand();
    EXPECT_EQ(v.item, c.item);
    EXPECT_EQ(v.base_index, c.base);
    EXPECT_EQ(c.item.base_index(), c.base);
    EXPECT_EQ(v.name(), c.name);
    // Must stop the test on a mismatch, because the loop below indexes the view by the expected
    // count.
    ASSERT_EQ(v.implicit_count, c.implicits.size());
    for (size_t i = 0; i < c.implicits.size(); ++i) {
      EXPECT_EQ(v.implicits[i].stat, c.implicits[i].stat);
      EXPECT_EQ(v.implicits[i].value, c.implicits[i].value);
      // Implicits are not rolled. They carry a fixed middle roll, and 32768 * 1000 / 65535 gives
      // the quality 500.
      EXPECT_EQ(v.implicits[i].quality, 500);
      EXPECT_EQ(v.implicits[i].roll, 32768);
    }
    ASSERT_EQ(v.affix_count, c.affixes.size());
    for (size_t i = 0; i < c.affixes.size(); ++i) {
      EXPECT_EQ(v.affixes[i].stat, c.affixes[i].stat) << i;
      EXPECT_EQ(v.affixes[i].value, c.affixes[i].value) << i;
      EXPECT_EQ(v.affixes[i].roll, c.affixes[i].roll) << i;
      // Quality is the roll in thousandths of its range, rounded down: 30148 * 1000 / 65535 = 460.
      EXPECT_EQ(v.affixes[i].quality, c.affixes[i].roll * 1000u / 65535u) << i;
    }
  }
}

TEST(ItemExpand, LegendaryPowerComesFromTheSlotsRows) {
  // Ice Sword (weapon): eligible 0, 1, 6, 7; Short Sword likewise.
  EXPECT_EQ(Item::make(99, 40, kRarityLegendary, 3).legendary_power(), 7);
  EXPECT_EQ(Item::make(2024, 25, kRarityLegendary, 0).legendary_power(), 6);
  EXPECT_EQ(Item::make(99, 40, kRarityElite, 3).legendary_power(), kNoLegendaryPower);
  EXPECT_EQ(Item::make(5, 12, kRarityRelic, 3).legendary_power(), kNoLegendaryPower);
  for (uint64_t seed = 0; seed < 300; ++seed) {
    const Item it = Item::make(seed, static_cast<uint16_t>(seed % 40), kRarityLegendary, 0);
    const uint8_t p = it.legendary_power();
    ASSERT_LT(p, kLegendaryPowerCount);
    // The slots field is a bit mask with one bit per slot number. Shift binds tighter than &, so
    // this reads as (slots >> slot) & 1.
    EXPECT_NE(kLegendaryPowerTable[p].slots >> it.base().slot & 1, 0) << seed;
  }
}

TEST(ItemExpand, LevelOneRollsOnlyMinimumLevelOneBases) {
  EXPECT_EQ(base_weight_total(1, false), 87u);
  EXPECT_EQ(base_weight_total(0, false), 87u);
  EXPECT_EQ(base_weight_total(7, true), 6u);
  const std::set<uint8_t> allowed = {0, 1, 5, 6, 7, 8, 22, 23, 25};
  std::set<uint8_t> seen;
  for (uint64_t seed = 0; seed < 2000; ++seed) {
    for (uint16_t level : {0, 1}) {
      // Rarities cycle through 0 to 4 and leave out Relic, which draws from rows of its own.
      const uint8_t b = Item::make(seed, level, static_cast<uint8_t>(seed % 5), 0).base_index();
      ASSERT_TRUE(allowed.count(b)) << seed << " " << int(b);
      seen.insert(b);
    }
  }
  // The loop has shown that nothing outside the set appears; this shows the reverse, that each
  // allowed base does turn up.
  EXPECT_EQ(seen, allowed);
  EXPECT_EQ(Item::make(77, 0, kRarityRare, 0).sell_value(), 50u);  // (4 + 1) * 1 * 10
}

TEST(ItemExpand, RelicsAreBareAndCoverAllSixRows) {
  std::set<uint8_t> seen;
  for (uint64_t seed = 0; seed < 500; ++seed) {
    const ItemView v = Item::make(seed, 50, kRarityRelic, 3).expand();
    ASSERT_GE(v.base_index, kFirstRelicBase);
    EXPECT_EQ(v.implicit_count, 0);
    EXPECT_EQ(v.affix_count, 0);
    EXPECT_EQ(v.prefix_stat, kNoStat);
    EXPECT_EQ(v.suffix_stat, kNoStat);
    // With neither prefix nor suffix, the full name is just the name of the base.
    EXPECT_EQ(v.name(), kItemBaseTable[v.base_index].name);
    seen.insert(v.base_index);
  }
  EXPECT_EQ(seen.size(), 6u);
}

TEST(ItemExpand, AffixCountsStayWithinRarityAndSlots) {
  for (uint64_t seed = 0; seed < 3000; ++seed) {
    const uint8_t rarity = static_cast<uint8_t>(seed % 5);
    const Item it = Item::make(seed * 7919, static_cast<uint16_t>(seed % 60), rarity, 0);
    const ItemView v = it.expand();
    const RarityRow& rr = kRarityTable[rarity];
    // The rarity adds slots to the base's own maximum, with a ceiling of six. The minimum is cut
    // to that cap as well, since an item cannot be asked for more affixes than it has room for.
    const uint32_t cap = std::min<uint32_t>(v.base().max_affixes + rr.extra_slots, 6);
    const uint32_t lo = std::min<uint32_t>(rr.min_affixes, cap);
    ASSERT_LE(v.affix_count, cap);
    ASSERT_GE(v.affix_count, lo);
    if (rarity == kRarityCommon) {
      ASSERT_EQ(v.affix_count, 0);
    }
    if (rarity == kRarityMagic && v.base().slot == kSlotHead) {
      ASSERT_LE(v.affix_count, 3);
    }
    // A bit set of the stats seen so far, which works because stat ids stay below 32. A first
    // affix with stat 5 sets bit 5, and a second one would find it already set.
    uint32_t stats = 0;
    for (uint8_t i = 0; i < v.affix_count; ++i) {
      const ItemStat& s = v.affixes[i];
      ASSERT_GE(s.value, 1);
      ASSERT_NE(s.stat, kStatBoonCooldown);  // weight 0
      ASSERT_NE(kAffixTable[s.stat].slots >> v.base().slot & 1, 0);
      ASSERT_EQ(stats >> s.stat & 1, 0u) << "stat rolled twice";
      stats |= 1u << s.stat;
    }
    // Level 0 is priced as level 1. A level 10 item with two affixes sells for (2 + 1) * 10 * 10 =
    // 300.
    EXPECT_EQ(it.sell_value(), (v.affix_count + 1u) * std::max<uint32_t>(it.level, 1) * 10);
    EXPECT_EQ(it.craft_cost(), it.sell_value());
    // The key packs three sort criteria into one number, rarity first, then level, then affix
    // count. A Magic item of level 10 with two affixes gives 1001002; levels below 10000 cannot
    // spill into the rarity digits.
    EXPECT_EQ(it.order_key(), rarity * 1000000u + it.level * 100u + v.affix_count);
  }
}

TEST(ItemExpand, LegendarySwordsReachSixAffixes) {
  bool six = false;
  for (uint64_t seed = 0; seed < 400 && !six; ++seed) {
    const ItemView v = Item::make(seed, 30, kRarityLegendary, 0).expand();
    if (v.base().slot == kSlotWeapon && v.affix_count == 6) six = true;
  }
  EXPECT_TRUE(six);
}

TEST(ItemExpand, ForcedBaseTakesTheDrawAnyway) {
  // Seed 2024 at level 25 rolls a weapon; forcing another 3-affix weapon keeps the affix draws.
  Item rolled = Item::make(2024, 25, kRarityLegendary, 0);
  const ItemView a = rolled.expand();
  ASSERT_EQ(a.base().slot, kSlotWeapon);
  // The choice avoids the index that was rolled, so the comparison is between two different bases.
  // Adding one below turns the index into a forced_base number.
  const uint8_t other = a.base_index == 1 ? 2 : 1;  // Machete or War Hammer: weapon, max 3
  const ItemView b = with(rolled, static_cast<uint8_t>(other + 1), 0).expand();
  EXPECT_EQ(b.base_index, other);
  // Equal affixes show that the base draw is still consumed when its result is overridden. If it
  // were skipped, every later draw would move up by one and the lines would differ.
  ASSERT_EQ(a.affix_count, b.affix_count);
  for (uint8_t i = 0; i < a.affix_count; ++i) EXPECT_EQ(a.affixes[i], b.affixes[i]);
  // A ring (max 6) as forced base changes what rolls.
  const ItemView ring = with(rolled, 18, 0).expand();
  EXPECT_EQ(ring.base().slot, kSlotRing);
  EXPECT_EQ(ring.implicit_count, 1);
}

TEST(ItemExpand, PinnedFixesTheRolledBase) {
  const Item it = Item::make(42, 10, kRarityMagic, 0);
  const Item p = it.pinned();
  // The rolled base has index 32, stored as 33.
  EXPECT_EQ(p.forced_base, 33);
  EXPECT_EQ(p.expand().affixes, it.expand().affixes);
  EXPECT_EQ(p.pinned(), p);
  const Item forced = with(it, 5, 0);
  // A base that is already forced is kept, not replaced by a fresh roll.
  EXPECT_EQ(forced.pinned(), forced);
}

TEST(ItemExpand, HeirRanksAboveEightCountAsEight) {
  const Item it = Item::make(1234, 30, kRarityElite, 2);
  const ItemView eight = with(it, 0, 8).expand();
  const ItemView plain = it.expand();
  for (int h : {9, 100, 255}) {
    const ItemView v = with(it, 0, static_cast<uint8_t>(h)).expand();
    EXPECT_EQ(v.affixes, eight.affixes);
  }
  // Each rank adds 25 percent, so rank 8 gives 300 percent. That is a whole factor, which allows
  // an exact comparison with no rounding.
  for (uint8_t i = 0; i < plain.affix_count; ++i) EXPECT_EQ(eight.affixes[i].value, plain.affixes[i].value * 3);
  EXPECT_EQ(eight.implicits, plain.implicits);  // implicits are not raised
  // The setter clamps when it writes, whereas the raw field above is clamped only during
  // expansion.
  EXPECT_EQ(it.with_heir(9).heir, kMaxHeirRank);
  EXPECT_EQ(it.with_heir(1000).heir, kMaxHeirRank);
  EXPECT_EQ(it.with_heir(3).heir, 3);
}

TEST(ItemExpand, PrefixAndSuffixTiesKeepTheEarlierLine) {
  // Positions 0 and 2 share the best quality: prefix from 0. Position 3 beats 1 strictly.
  const Item it = crafted(Item::make(3, 5, kRarityRare, 0), {{0, 40000}, {1, 100}, {2, 40000}, {9, 50000}});
  // Even positions compete for the prefix and odd ones for the suffix. The qualities come to 610,
  // 1, 610 and 762, so position 0 keeps the prefix on the tie and position 3 takes the suffix.
  const ItemView v = it.expand();
  EXPECT_EQ(v.prefix_stat, 0);
  EXPECT_EQ(v.suffix_stat, 9);
  EXPECT_EQ(v.name(), "Devastating " + std::string(v.base().name) + " of Plenty");
  // A lone affix sits at position 0, which can supply a prefix but no suffix.
  const Item one = crafted(Item::make(3, 5, kRarityRare, 0), {{4, 7}});
  EXPECT_EQ(one.expand().suffix_stat, kNoStat);
  EXPECT_EQ(one.expand().name(), "Volcanic " + std::string(one.expand().base().name));
}

TEST(ItemExpand, ValuesNeverFallBelowOne) {
  // Armor at level 0 with roll 0: lo 1; every stat with roll 0 is at least 1.
  std::vector<StoredAffix> list;
  for (uint8_t s = 0; s < 6; ++s) list.push_back({s, 0});
  const ItemView v = crafted(Item::make(1, 0, kRarityCommon, 0), list).expand();
  for (uint8_t i = 0; i < v.affix_count; ++i) EXPECT_GE(v.affixes[i].value, 1);
}

TEST(ItemExpand, ScalingAndMultiplierOfTheValueRule) {
  // Max HP (scales) on a Legendary of level 50: lo 3 * 300 / 100 = 9, hi (12 * 150 / 100) * 300 / 100 = 54.
  const ItemView top = crafted(Item::make(1, 50, kRarityLegendary, 0), {{5, 65535}, {5, 0}, {0, 32768}}).expand();
  EXPECT_EQ(top.affixes[0].value, 54);
  EXPECT_EQ(top.affixes[1].value, 9);
  // Attack damage (no scaling): 5 + 32768 * (37 - 5) / 65535 = 21.
  EXPECT_EQ(top.affixes[2].value, 21);
  EXPECT_EQ(top.affixes[2].quality, 500);
}

TEST(ItemExpand, StatTotalsSlotsAndCrafting) {
  // Iron Plate lv 10 Magic: implicits armor 2, max HP 8; affixes minion health 21, attack speed 4.
  const Item it = Item::make(42, 10, kRarityMagic, 0);
  const ItemView v = it.expand();
  EXPECT_EQ(v.stat_total(kStatArmor), 2);
  EXPECT_EQ(v.stat_total(kStatMaxHp), 8);
  EXPECT_EQ(v.stat_total(kStatMinionHealth), 21);
  // A stat that the item lacks totals 0.
  EXPECT_EQ(v.stat_total(kStatGold), 0);
  EXPECT_EQ(v.mod_slots(), 3);
  EXPECT_TRUE(it.can_craft(0));
  EXPECT_TRUE(it.can_craft(1));
  const Item common = Item::make(1, 1, kRarityCommon, 0);
  EXPECT_TRUE(common.can_craft(0));
  EXPECT_FALSE(common.can_craft(2));
  const Item relic = Item::make(5, 12, kRarityRelic, 3);
  EXPECT_EQ(relic.expand().mod_slots(), 0);
  EXPECT_FALSE(relic.can_craft(0));
  // A stat both implicit and affix sums both.
  const ItemView both = crafted(Item::make(42, 10, kRarityMagic, 0), {{6, 65535}}).expand();
  EXPECT_EQ(both.stat_total(kStatArmor), 2 + 4);  // affix armor: hi 3 * 140 / 100 = 4
}

TEST(ItemExpand, StatTextFillsTheTemplate) {
  ItemStat s;
  s.stat = kStatAttackDamage;
  s.value = 12;
  EXPECT_EQ(s.text(), "+12% attack damage");
  s.stat = kStatBoonCooldown;
  s.value = 4;
  // The minus sign belongs to the template, as the value itself is positive. In the heal text
  // below, the sign comes from the value.
  EXPECT_EQ(s.text(), "-4% boon cooldowns");
  s.stat = kStatHealPer20Kills;
  s.value = -3;
  EXPECT_EQ(s.text(), "heal -3 HP per 20 kills");
}

TEST(ItemTables, RowsAreConsistent) {
  // Stat and power ids are used directly as row indexes, so a row out of place would give lookups
  // the data of another entry.
  for (uint8_t i = 0; i < kStatCount; ++i) EXPECT_EQ(kAffixTable[i].stat, i);
  for (uint8_t i = 0; i < kLegendaryPowerCount; ++i) EXPECT_EQ(kLegendaryPowerTable[i].id, i);
  for (uint8_t i = 0; i < kBaseCount; ++i) {
    const ItemBase& b = kItemBaseTable[i];
    // Relics must fill the end of the table without gaps, because a single index comparison
    // separates them from other bases.
    EXPECT_EQ(b.slot == kSlotRelic, i >= kFirstRelicBase) << int(i);
    EXPECT_LE(b.implicit_count, 3);
    EXPECT_EQ(b.weapon_class != 0, b.slot == kSlotWeapon) << int(i);
    EXPECT_EQ(b.max_affixes, b.slot == kSlotRing ? 6 : (b.slot == kSlotRelic ? 0 : 3)) << int(i);
  }
  EXPECT_EQ(kItemBaseTable[14].name, "Dragonscale Breastplate");
  EXPECT_EQ(kItemBaseTable[65].name, "Hunter's Brand");
  EXPECT_EQ(kAffixTable[17].prefix, "Warlord's");
  EXPECT_EQ(kAffixTable[6].suffix, "of the Aegis");
  EXPECT_EQ(kLegendaryPowerTable[8].text, "Your link gems' echoes hit at 60% instead of 40%");
  // A total of 0 means that no affix can be drawn for a relic.
  EXPECT_EQ(affix_weight_total(kSlotRelic, 0), 0u);
  EXPECT_EQ(affix_weight_total(kSlotWeapon, 0), 12u + 8 + 8 + 6 + 6 + 12 + 5 + 6 + 8 + 4 + 6 + 4 + 3);
  EXPECT_EQ(legendary_power_count(1u << kSlotFeet), 5u);  // Overflowing, Last Stand, Windwalker, Wellspring, Catalyst Heart
}

}  // namespace
}  // namespace zun
