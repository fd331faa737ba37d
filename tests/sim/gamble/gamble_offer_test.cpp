/*
 * Checks the offers roll_gamble_offer makes from a seed, a counter and a few small arguments. The
 * same arguments give the same offer, so the tests can step the counter to sample many offers and
 * still get the same result on every run. They cover item slots, level, price, rarity shares and
 * what changes an item's seed.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "sim/gamble/gamble.hpp"

namespace zun {
namespace {

constexpr uint64_t kSeed = 0x6A3B1Eull;

TEST(GambleOffer, BaseFitsItsCategory) {
  for (uint32_t counter = 0; counter < 300; ++counter)
    for (uint8_t cat = 0; cat < 3; ++cat) {
      const GambleOffer o = roll_gamble_offer(kSeed, counter, counter % 6, cat, counter % 40);
      EXPECT_TRUE(gamble_category_fits(cat, o.item.base().slot)) << counter << " " << int(cat);
      EXPECT_EQ(o.item.origin, kOriginGambled);
      EXPECT_LE(o.item.rarity, kRarityElite);
    }
}

TEST(GambleOffer, EachCategoryOffersAllItsSlots) {
  // Weapons; armour is Head, Chest, Hands and Feet; jewellery Ring and Amulet.
  const std::vector<std::set<uint8_t>> slots = {
      {kSlotWeapon}, {kSlotHead, kSlotChest, kSlotHands, kSlotFeet}, {kSlotRing, kSlotAmulet}};
  for (uint8_t cat = 0; cat < 3; ++cat) {
    std::set<uint8_t> seen;
    for (uint32_t counter = 0; counter < 400; ++counter)
      seen.insert(roll_gamble_offer(kSeed, counter, 1, cat, 30).item.base().slot);
    // Comparing whole sets works both ways: a slot foreign to the category fails, and so does one
    // that never turns up in 400 rolls.
    EXPECT_EQ(seen, slots[cat]) << int{cat};
  }
}

// The level is the depth raised to at least 1, or 8 for jewellery, and capped at 999. The price is
// 30 * (level + 2), then 130 % for category 0 or 115 % for jewellery, rounded down: depth 9 in
// category 2 gives 330 * 115 / 100 = 379.
TEST(GambleOffer, LevelsAndPrices) {
  struct Case {
    uint8_t cat;
    uint32_t deepest;
    uint16_t level;
    uint32_t price;
  };
  const Case cases[] = {
      {0, 0, 1, 90 * 130 / 100},  {1, 0, 1, 90},
      {2, 0, 8, 300 * 115 / 100}, {2, 1, 8, 300 * 115 / 100},  // jewellery never below level 8
      {2, 9, 9, 330 * 115 / 100}, {0, 20, 20, 660 * 130 / 100},
      {1, 5000, 999, 30030},      {7, 20, 20, 660 * 115 / 100},  // categories above 2 act as jewellery
  };
  for (const Case& c : cases) {
    const GambleOffer o = roll_gamble_offer(kSeed, 3, 1, c.cat, c.deepest);
    EXPECT_EQ(o.item.level, c.level) << int(c.cat) << " " << c.deepest;
    EXPECT_EQ(o.price, c.price) << int(c.cat) << " " << c.deepest;
  }
}

TEST(GambleOffer, KeyedByCounterSlotAndCategory) {
  const GambleOffer a = roll_gamble_offer(kSeed, 10, 2, 1, 15);
  EXPECT_EQ(a, roll_gamble_offer(kSeed, 10, 2, 1, 15));
  EXPECT_NE(a.item.seed, roll_gamble_offer(kSeed, 11, 2, 1, 15).item.seed);
  EXPECT_NE(a.item.seed, roll_gamble_offer(kSeed, 10, 3, 1, 15).item.seed);
  EXPECT_NE(a.item.seed, roll_gamble_offer(kSeed + 1, 10, 2, 1, 15).item.seed);
}

TEST(GambleOffer, RarityShares) {
  std::array<int, 6> n{};
  constexpr int kRolls = 60000;
  // at() throws on a rarity above 5 instead of writing past the array.
  for (int i = 0; i < kRolls; ++i) ++n.at(roll_gamble_offer(kSeed, static_cast<uint32_t>(i), 0, 1, 10).item.rarity);
  EXPECT_NEAR(n[0], kRolls * 0.43, kRolls * 0.015);
  EXPECT_NEAR(n[1], kRolls * 0.42, kRolls * 0.015);
  EXPECT_NEAR(n[2], kRolls * 0.13, kRolls * 0.01);
  EXPECT_NEAR(n[3], kRolls * 0.02, kRolls * 0.005);
  EXPECT_EQ(n[4] + n[5], 0);
}

}  // namespace
}  // namespace zun
