/*
 * Checks how items move between the bag, the stash and the eight worn places. Equipping takes an
 * entry from a list by index, unequipping puts the item back in the bag or, at the chest, in the
 * stash, and automatic equipping chooses for itself among the entries of one list. Most cases look
 * at both the list and the worn place, to see that a refused call moves nothing.
 */
#include <gtest/gtest.h>

#include "sim/gear/gear.hpp"
#include "sim/loot/test_items.hpp"

namespace zun {
namespace {

using namespace zun::testing;

// Elite needs fame rank 2 and Legendary rank 4, and the cases sit on both sides of each limit.
// Relic is open at rank 0, like Common and Rare.
TEST(EquipRules, WearGateByRarityAndFameRank) {
  struct Case {
    uint8_t rarity;
    uint8_t rank;
    bool ok;
  };
  const Case cases[] = {
      {kRarityCommon, 0, true},     {kRarityRare, 0, true},       {kRarityElite, 1, false},
      {kRarityElite, 2, true},      {kRarityLegendary, 3, false}, {kRarityLegendary, 4, true},
      {kRarityLegendary, 9, true},  {kRarityRelic, 0, true},
  };
  for (const Case& c : cases) {
    PlayerLoot pl;
    const Item it = c.rarity == kRarityRelic ? Item::make(9, 5, kRarityRelic, 0) : with_base(kLeatherCap, 5, c.rarity);
    pl.bag.push_back(it);
    EXPECT_EQ(gear_rules::equip_from(pl.bag, pl.equipment, 0, c.rank), c.ok) << int(c.rarity) << " " << int(c.rank);
    EXPECT_EQ(pl.bag.size(), c.ok ? 0u : 1u);  // a refused item stays where it was
    EXPECT_EQ(pl.equipment[equip_index(it)].has_value(), c.ok);
  }
}

TEST(EquipRules, EquippingSwapsWithTheWornItem) {
  PlayerLoot pl;
  const Item old_ring = with_base(kRubyRing, 8, kRarityMagic);
  const Item new_ring = with_base(kSapphireRing, 9, kRarityMagic);
  const Item cap = with_base(kLeatherCap, 3, kRarityCommon);
  pl.equipment[kEquipRing] = old_ring;
  pl.bag.push_back(cap);
  // The ring sits between two caps, so a swap that appended the old ring instead of putting it at
  // index 1 would show.
  pl.bag.push_back(new_ring);
  pl.bag.push_back(cap);
  ASSERT_TRUE(gear_rules::equip_from(pl.bag, pl.equipment, 1, 0));
  EXPECT_EQ(pl.equipment[kEquipRing], new_ring);
  ASSERT_EQ(pl.bag.size(), 3u);
  EXPECT_EQ(pl.bag[1], old_ring);

  // Into an empty place the entry leaves the list and later entries move up.
  const Item boots = with_base(kLeatherBoots, 2, kRarityCommon);
  pl.bag.push_back(boots);
  // The bag is now cap, old ring, cap, boots; taking index 0 leaves old ring, cap, boots.
  ASSERT_TRUE(gear_rules::equip_from(pl.bag, pl.equipment, 0, 0));
  EXPECT_EQ(pl.equipment[kEquipHead], cap);
  ASSERT_EQ(pl.bag.size(), 3u);
  EXPECT_EQ(pl.bag[0], old_ring);
  EXPECT_EQ(pl.bag[2], boots);

  EXPECT_FALSE(gear_rules::equip_from(pl.bag, pl.equipment, 3, 0));  // past the end
  // The stash is empty, so even index 0 is past its end.
  EXPECT_FALSE(gear_rules::equip_from(pl.stash, pl.equipment, 0, 0));
}

TEST(EquipRules, UnequipFallsBackOnTheStashOnlyAtTheChest) {
  const Item cap = with_base(kLeatherCap, 3, kRarityCommon);
  const Item filler = with_base(kLeatherBoots, 2, kRarityCommon);
  PlayerLoot pl;
  pl.equipment[kEquipHead] = cap;
  // Twelve entries fill the bag, so away from the chest the cap has nowhere to go.
  for (int i = 0; i < 12; ++i) pl.bag.push_back(filler);

  EXPECT_FALSE(gear_rules::unequip(pl, kEquipHead, false));
  EXPECT_TRUE(pl.equipment[kEquipHead].has_value());
  EXPECT_TRUE(gear_rules::unequip(pl, kEquipHead, true));
  EXPECT_FALSE(pl.equipment[kEquipHead].has_value());
  ASSERT_EQ(pl.stash.size(), 1u);
  EXPECT_EQ(pl.stash[0], cap);
  EXPECT_EQ(pl.bag.size(), 12u);

  // Full bag and full stash: nothing moves, even at the chest.
  pl.equipment[kEquipHead] = cap;
  // push_back returns false once the list is full, which ends the loop at 60 entries.
  while (pl.stash.push_back(filler)) {
  }
  EXPECT_FALSE(gear_rules::unequip(pl, kEquipHead, true));
  EXPECT_EQ(pl.stash.size(), 60u);
  EXPECT_TRUE(pl.equipment[kEquipHead].has_value());

  // Room in the bag: the item goes to its end.
  pl.bag.erase(0);
  EXPECT_TRUE(gear_rules::unequip(pl, kEquipHead, false));
  EXPECT_EQ(pl.bag[11], cap);
  EXPECT_FALSE(gear_rules::unequip(pl, kEquipHead, false));  // now empty
  // Places run from 0 to 7, so index 8 is refused.
  EXPECT_FALSE(gear_rules::unequip(pl, 8, true));
}

TEST(EquipRules, AutoEquipTakesTheBestWearableIntoEmptyPlaces) {
  PlayerLoot pl;
  const Item weak_cap = with_base(kLeatherCap, 5, kRarityMagic);
  const Item strong_cap = with_base(kLeatherCap, 9, kRarityMagic);
  const Item elite_cap = with_base(kLeatherCap, 30, kRarityElite);  // needs rank 2
  const Item boots = with_base(kLeatherBoots, 2, kRarityCommon);
  const Item sword = with_base(kShortSword, 40, kRarityRare);
  pl.bag.push_back(weak_cap);
  pl.bag.push_back(elite_cap);
  pl.bag.push_back(sword);
  pl.bag.push_back(strong_cap);
  pl.bag.push_back(boots);
  // The flag picks the source list: true for the bag, false for the stash. At rank 0 the Elite cap
  // is passed over despite its level of 30, and the level 9 cap beats the level 5 one.
  EXPECT_TRUE(gear_rules::auto_equip(pl, true, 0));
  EXPECT_EQ(pl.equipment[kEquipHead], strong_cap);
  EXPECT_EQ(pl.equipment[kEquipFeet], boots);
  EXPECT_FALSE(pl.equipment[kEquipWeapon].has_value());  // a bag weapon never fills the weapon place
  ASSERT_EQ(pl.bag.size(), 3u);
  EXPECT_EQ(pl.bag[0], weak_cap);
  EXPECT_EQ(pl.bag[1], elite_cap);
  EXPECT_EQ(pl.bag[2], sword);
  EXPECT_FALSE(gear_rules::auto_equip(pl, true, 0));  // nothing left to do

  // From the stash a weapon does fill the weapon place.
  pl.stash.push_back(sword);
  EXPECT_TRUE(gear_rules::auto_equip(pl, false, 0));
  EXPECT_EQ(pl.equipment[kEquipWeapon], sword);
  EXPECT_TRUE(pl.stash.empty());
}

TEST(EquipRules, AutoEquipTieGoesToTheEarlierItem) {
  PlayerLoot pl;
  const Item a = with_base(kLeatherCap, 7, kRarityCommon, 11);
  const Item b = with_base(kLeatherCap, 7, kRarityCommon, 12);
  // The test means nothing unless the keys are equal, as otherwise the better cap would win and
  // not the earlier one.
  ASSERT_EQ(a.order_key(), b.order_key());
  pl.stash.push_back(a);
  pl.stash.push_back(b);
  EXPECT_TRUE(gear_rules::auto_equip(pl, false, 0));
  EXPECT_EQ(pl.equipment[kEquipHead], a);
  ASSERT_EQ(pl.stash.size(), 1u);
  EXPECT_EQ(pl.stash[0], b);
}

TEST(EquipRules, AutoEquipHonoursTheWearGate) {
  PlayerLoot pl;
  const Item legendary = with_base(kLeatherCap, 30, kRarityLegendary);
  pl.bag.push_back(legendary);
  // The refused call must leave the item in the bag, since the next line equips the same one at
  // rank 4.
  EXPECT_FALSE(gear_rules::auto_equip(pl, true, 3));
  EXPECT_TRUE(gear_rules::auto_equip(pl, true, 4));
  EXPECT_EQ(pl.equipment[kEquipHead], legendary);
}

}  // namespace
}  // namespace zun
