/*
 * Checks the two capped item lists of a player, a bag of 12 and a stash of 60, and the loot_rules
 * moves between them. The helper fill numbers bag items from 100 and stash items from 1000 through
 * their seeds, so a test can tell where an item came from after it has moved.
 */
#include <gtest/gtest.h>

#include "sim/loot/loot.hpp"
#include "sim/loot/test_items.hpp"

namespace zun {
namespace {

Item numbered(uint64_t n) { return Item::make(n, 1, kRarityCommon, 0); }

// Expects empty lists and counts within both limits. A failed ASSERT leaves only this helper, and
// the calling test goes on.
void fill(PlayerLoot& pl, std::size_t bag, std::size_t stash) {
  for (std::size_t i = 0; i < bag; ++i) ASSERT_TRUE(pl.bag.push_back(numbered(100 + i)));
  for (std::size_t i = 0; i < stash; ++i) ASSERT_TRUE(pl.stash.push_back(numbered(1000 + i)));
}

TEST(ItemList, RefusesToGrowPastItsLimit) {
  Bag bag;
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(bag.push_back(numbered(i)));
  EXPECT_FALSE(bag.push_back(numbered(99)));
  EXPECT_EQ(bag.size(), 12u);
  Stash stash;
  for (int i = 0; i < 60; ++i) EXPECT_TRUE(stash.push_back(numbered(i)));
  EXPECT_FALSE(stash.push_back(numbered(99)));
  EXPECT_EQ(stash.size(), 60u);
}

TEST(ItemList, EraseMovesLaterEntriesUpAndClearsTheTail) {
  Bag a;
  for (int i = 0; i < 4; ++i) a.push_back(numbered(i));
  EXPECT_EQ(a.erase(1), numbered(1));
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[1], numbered(2));
  EXPECT_EQ(a[2], numbered(3));
  Bag b;
  for (int i : {0, 2, 3}) b.push_back(numbered(i));
  EXPECT_EQ(a, b);  // no stale entry past the end
}

TEST(BagStash, DepositAllMovesWhatFitsInOrder) {
  PlayerLoot pl;
  fill(pl, 8, 55);
  EXPECT_TRUE(loot_rules::deposit_all(pl));
  ASSERT_EQ(pl.stash.size(), 60u);
  ASSERT_EQ(pl.bag.size(), 3u);
  // The stash has room for 60 - 55 = 5, so items 100 to 104 go in behind the old entries and 105
  // to 107 close up to the front of the bag.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(pl.stash[55 + i], numbered(100 + i));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(pl.bag[i], numbered(105 + i));
  EXPECT_FALSE(loot_rules::deposit_all(pl));  // stash full
  PlayerLoot empty;
  EXPECT_FALSE(loot_rules::deposit_all(empty));
}

TEST(BagStash, DepositAndWithdrawRespectLimitsAndIndices) {
  PlayerLoot pl;
  fill(pl, 12, 60);
  EXPECT_FALSE(loot_rules::deposit(pl, 0));   // stash full
  EXPECT_FALSE(loot_rules::withdraw(pl, 0));  // bag full
  // Frees one stash place, so the next refusal can only come from the index.
  pl.stash.erase(0);
  EXPECT_FALSE(loot_rules::deposit(pl, 12));  // past the end
  EXPECT_TRUE(loot_rules::deposit(pl, 3));
  EXPECT_EQ(pl.stash[59], numbered(103));
  EXPECT_EQ(pl.bag.size(), 11u);
  EXPECT_EQ(pl.bag[3], numbered(104));
  EXPECT_FALSE(loot_rules::withdraw(pl, 60));
  EXPECT_TRUE(loot_rules::withdraw(pl, 0));
  EXPECT_EQ(pl.bag[11], numbered(1001));
  EXPECT_EQ(pl.bag.size(), 12u);
}

}  // namespace
}  // namespace zun
