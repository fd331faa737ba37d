/*
 * Checks the fixed table of dropped items and plan_drop, which chooses a slot for a new item and
 * leaves the table itself unchanged. A free slot wins first; otherwise the victim is the lowest
 * rarity, then the oldest tick, then the lowest index. The helper full_table supplies a table
 * without free slots.
 */
#include <gtest/gtest.h>

#include "sim/loot/loot.hpp"
#include "sim/loot/test_items.hpp"

namespace zun {
namespace {

// Owners cycle through 0 to 5, and ticks fall from 1000 to 901 before repeating, so equal ages
// occur.
GroundLoot full_table(uint8_t rarity) {
  GroundLoot g = GroundLoot::make();
  for (std::size_t i = 0; i < kGroundSlots; ++i) {
    g.slots[i].owner = static_cast<uint8_t>(i % 6);
    g.slots[i].item = Item::make(i, 4, rarity, 0);
    g.slots[i].drop_tick = 1000 - static_cast<uint32_t>(i % 100);  // slots 99, 199 are the oldest
  }
  return g;
}

TEST(GroundLoot, FreshTableIsAllFree) {
  const GroundLoot g = GroundLoot::make();
  for (const GroundSlot& s : g.slots) {
    EXPECT_TRUE(s.free());
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.drop_tick, 0u);
    EXPECT_EQ(s.pulled, 0);
  }
}

TEST(GroundLoot, FirstFreeSlotTakesTheDrop) {
  GroundLoot g = full_table(kRarityRare);
  // A default slot counts as free. With two gaps, the lower index must win.
  g.slots[200] = GroundSlot{};
  g.slots[17] = GroundSlot{};
  const DropPlan p = plan_drop(g, Item::make(1, 1, kRarityCommon, 0));
  EXPECT_EQ(p.slot, 17u);
  EXPECT_TRUE(p.placed);
  EXPECT_FALSE(p.replaces);
}

TEST(GroundLoot, FullTableReplacesTheOldestOfLowestRarity) {
  const GroundLoot g = full_table(kRarityRare);
  // A lower rarity than every slot: not placed.
  const DropPlan magic = plan_drop(g, Item::make(1, 1, kRarityMagic, 0));
  EXPECT_FALSE(magic.placed);
  // The same rarity replaces the oldest Rare, the lowest index among equal ticks.
  const DropPlan rare = plan_drop(g, Item::make(1, 1, kRarityRare, 0));
  EXPECT_TRUE(rare.placed);
  EXPECT_TRUE(rare.replaces);
  EXPECT_EQ(rare.slot, 99u);

  // A lower-rarity slot is the victim whatever its age.
  GroundLoot mixed = g;
  // Tick 5000 makes both Magic slots newer than all the Rare ones, so rarity must outrank age.
  // Their equal ticks leave the index to decide, 30 before 240.
  mixed.slots[240].item.rarity = kRarityMagic;
  mixed.slots[240].drop_tick = 5000;
  mixed.slots[30].item.rarity = kRarityMagic;
  mixed.slots[30].drop_tick = 5000;
  EXPECT_EQ(plan_drop(mixed, Item::make(1, 1, kRarityMagic, 0)).slot, 30u);
  EXPECT_TRUE(plan_drop(mixed, Item::make(1, 1, kRarityMagic, 0)).placed);
  EXPECT_FALSE(plan_drop(mixed, Item::make(1, 1, kRarityCommon, 0)).placed);
}

TEST(GroundLoot, SaleValueReadsLevelZeroAsOne) {
  EXPECT_EQ(ground_sale_value(Item::make(1, 0, 2, 0)), 10u);
  EXPECT_EQ(ground_sale_value(Item::make(1, 1, 2, 0)), 10u);
  EXPECT_EQ(ground_sale_value(Item::make(1, 37, 4, 0)), 370u);
}

TEST(GroundLoot, FreeOwnerFreesOnlyThatOwner) {
  GroundLoot g = full_table(kRarityRare);
  g.free_owner(2);
  for (std::size_t i = 0; i < kGroundSlots; ++i) EXPECT_EQ(g.slots[i].free(), i % 6 == 2) << i;
}

}  // namespace
}  // namespace zun
