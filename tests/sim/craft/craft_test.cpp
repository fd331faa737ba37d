/*
 * Exercises crafting on single items, then the salvage and favourite rules that work on a player's
 * containers. craft_item takes an item, a mode and a luck value and returns a changed copy, or
 * nothing when the craft is not allowed. Each successful craft raises craft_count, which feeds the
 * next roll and finally locks the item. Many tests loop over fixed seeds, so their random results
 * are repeatable.
 */
#include <gtest/gtest.h>

#include "sim/craft/craft.hpp"
#include "sim/loot/test_items.hpp"

namespace zun {
namespace {

using namespace zun::testing;

// Lists the stats in affix order, which lets the tests compare lines by index before and after a
// craft.
std::vector<uint8_t> stats_of(const Item& it) {
  std::vector<uint8_t> out;
  const ItemView v = it.expand();
  for (uint8_t i = 0; i < v.affix_count; ++i) out.push_back(v.affixes[i].stat);
  return out;
}

TEST(Craft, EnchantNeedsAFreeModSlot) {
  // A Magic helmet has min(3 + 0, 6) = 3 slots; a Rare one 3 + 1 = 4.
  const Item magic = with_affixes(kLeatherCap, 20, kRarityMagic, 3);
  EXPECT_FALSE(craft_item(magic, kCraftAdd, 0).has_value());
  const Item rare = with_affixes(kLeatherCap, 20, kRarityRare, 3);
  // Three of the four slots are taken, so one enchant fits and fills the item, and the second must
  // be refused.
  const auto once = craft_item(rare, kCraftAdd, 0);
  ASSERT_TRUE(once.has_value());
  EXPECT_EQ(once->expand().affix_count, 4);
  EXPECT_EQ(once->craft_count, 1);
  EXPECT_FALSE(craft_item(*once, kCraftAdd, 0).has_value());
}

TEST(Craft, EnchantKeepsTheOldLinesAndAddsANewStat) {
  for (uint64_t seed = 0; seed < 300; ++seed) {
    const Item it = with_base(kLeatherTunic, 15, kRarityRare, seed);
    const auto out = craft_item(it, kCraftAdd, 0);
    // Some seeds produce an item with no free slot. The refusal must then agree with can_craft, so
    // that both apply the same rule.
    if (!out) {
      EXPECT_FALSE(it.can_craft(kCraftAdd));
      continue;
    }
    const std::vector<uint8_t> before = stats_of(it);
    const std::vector<uint8_t> after = stats_of(*out);
    ASSERT_EQ(after.size(), before.size() + 1);
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i], before[i]);
      EXPECT_EQ(out->expand().affixes[i].roll, it.expand().affixes[i].roll);
    }
    // The added line comes last, so back() is the new stat. It may not repeat an existing one, and
    // the boon cooldown stat is not offered by enchanting.
    for (uint8_t s : before) EXPECT_NE(after.back(), s);
    EXPECT_NE(after.back(), kStatBoonCooldown);
    EXPECT_EQ(out->seed, it.seed);
    EXPECT_EQ(out->level, it.level);
    EXPECT_EQ(out->rarity, it.rarity);
  }
}

TEST(Craft, RerollKeepsStatsAndChangesRolls) {
  int changed = 0;
  for (uint64_t seed = 0; seed < 50; ++seed) {
    const Item it = with_base(kLeatherTunic, 15, kRarityRare, seed);
    const auto out = craft_item(it, kCraftReroll, 0);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(stats_of(*out), stats_of(it));
    changed += out->expand().affixes[0].roll != it.expand().affixes[0].roll;
  }
  // A reroll can land on the old value by chance, so the test asks for more than 40 changes in 50
  // rather than all of them.
  EXPECT_GT(changed, 40);
  EXPECT_FALSE(craft_item(with_base(kLeatherCap, 5, kRarityCommon), kCraftReroll, 0).has_value());
}

TEST(Craft, LuckRaisesRerolledQuality) {
  // Luck 50 doubles the quality floor, so about twice the draws per roll: the mean roll rises.
  uint64_t plain = 0, lucky = 0;
  for (uint64_t seed = 0; seed < 400; ++seed) {
    const Item it = with_base(kLeatherTunic, 1, kRarityRare, seed);
    plain += craft_item(it, kCraftReroll, 0)->expand().affixes[0].roll;
    lucky += craft_item(it, kCraftReroll, 80)->expand().affixes[0].roll;
    EXPECT_EQ(craft_item(it, kCraftReroll, 50), craft_item(it, kCraftReroll, 80));  // capped at 50
  }
  // Only the sums are compared, because luck raises the average and a single lucky roll can still
  // be the lower one.
  EXPECT_GT(lucky, plain);
}

TEST(Craft, StripThenEnchantAgain) {
  const Item it = with_affixes(kLeatherCap, 20, kRarityRare, 4);
  const auto bare = craft_item(it, kCraftStrip, 0);
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->expand().affix_count, 0);
  // Without affixes the name falls back to that of the base item.
  EXPECT_EQ(bare->expand().name(), "Leather Cap");
  EXPECT_EQ(craft_item(it, 9, 0), bare);  // any higher mode strips too
  const auto again = craft_item(*bare, kCraftAdd, 0);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->expand().affix_count, 1);
  // The strip counted as the first craft and the enchant as the second: removing the lines does
  // not reset the count.
  EXPECT_EQ(again->craft_count, 2);
  EXPECT_FALSE(craft_item(*bare, kCraftStrip, 0).has_value());
}

TEST(Craft, CraftCountKeysTheRollAndLocksAtTheTop) {
  const Item it = with_base(kLeatherTunic, 15, kRarityRare, 3);
  const auto first = craft_item(it, kCraftReroll, 0);
  const auto second = craft_item(*first, kCraftReroll, 0);
  ASSERT_TRUE(second.has_value());
  // Both rerolls share the seed and the stats, so craft_count is what sets them apart. Without it,
  // rerolling again would repeat the same result.
  EXPECT_NE(first->stored, second->stored);

  Item near_top = *first;
  // 65534 is the last count that still allows a craft. The next step reaches kCraftLocked, and
  // from there rerolling and stripping are both refused.
  near_top.craft_count = 65534;
  const auto last = craft_item(near_top, kCraftReroll, 0);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->craft_count, kCraftLocked);
  EXPECT_FALSE(craft_item(*last, kCraftReroll, 0).has_value());
  EXPECT_FALSE(craft_item(*last, kCraftStrip, 0).has_value());
}

TEST(Craft, RelicsCannotBeEnchanted) {
  EXPECT_FALSE(craft_item(Item::make(5, 10, kRarityRelic, 0), kCraftAdd, 0).has_value());
}

TEST(Salvage, FavouritesAreKeptAndTheRestPays) {
  Bag bag;
  const Item it = with_affixes(kLeatherTunic, 7, kRarityRare, 3);
  Item fav = it;
  fav.fav = 1;
  bag.push_back(fav);
  bag.push_back(it);
  // Index 0 is refused because it is a favourite, and index 2 because the bag holds only two
  // items. Neither attempt may change the bag, or the next call would hit the wrong item.
  EXPECT_FALSE(craft_rules::salvage(bag, 0).has_value());
  EXPECT_FALSE(craft_rules::salvage(bag, 2).has_value());
  EXPECT_EQ(craft_rules::salvage(bag, 1), std::optional<uint32_t>((3 + 1) * 7 * 10));
  ASSERT_EQ(bag.size(), 1u);
  // The favourite is the one left. With its mark cleared it pays the same 280 as its twin, so the
  // mark blocks salvage without affecting the price.
  bag[0].fav = 0;
  EXPECT_EQ(craft_rules::salvage(bag, 0), std::optional<uint32_t>(280));
  EXPECT_TRUE(bag.empty());
}

TEST(Favourite, ArgumentNamesStashEquipmentOrBag) {
  PlayerLoot pl;
  const Item it = Item::make(1, 3, kRarityMagic, 0);
  pl.stash.push_back(it);
  pl.bag.push_back(it);
  pl.bag.push_back(it);
  pl.equipment[kEquipHands] = it;
  struct Case {
    uint8_t arg;
    bool ok;
  };
  // Below 64 the argument indexes the stash, 64 + slot names an equipment slot and 192 + i a bag
  // entry, so 67 is the hands and 193 is bag[1]. Empty slots, indexes past the end and values
  // between the ranges, such as 191, are refused.
  for (const Case c : {Case{0, true}, Case{1, false}, Case{63, false}, Case{64 + 3, true}, Case{64 + 4, false},
                       Case{72, false}, Case{191, false}, Case{193, true}, Case{194, false}}) {
    EXPECT_EQ(craft_rules::toggle_favourite(pl, c.arg), c.ok) << int(c.arg);
  }
  EXPECT_EQ(pl.stash[0].fav, 1);
  EXPECT_EQ(pl.equipment[kEquipHands]->fav, 1);
  EXPECT_EQ(pl.bag[0].fav, 0);
  EXPECT_EQ(pl.bag[1].fav, 1);
  // The same call on a marked item clears the mark again.
  EXPECT_TRUE(craft_rules::toggle_favourite(pl, 0));
  EXPECT_EQ(pl.stash[0].fav, 0);
}

}  // namespace
}  // namespace zun
