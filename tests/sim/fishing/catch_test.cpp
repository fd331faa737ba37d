#include <gtest/gtest.h>

#include <array>

#include "sim/items/item_tables.hpp"

#include "sim/fishing/fishing.hpp"

namespace zun {
namespace {

constexpr uint64_t kSeed = 0xF1540ull;

TEST(Catch, SameCastGivesSameCatch) {
  for (uint32_t t = 0; t < 300; ++t) EXPECT_EQ(roll_catch(kSeed, t, 2, 40, 10), roll_catch(kSeed, t, 2, 40, 10));
  // Casts worked out apart from this code from the roll's steps (player 2, level 40, bonus 10): a fish's
  // gold is (40 + 25) x value / 25, so 13 for the Lantern Perch and 234 for the Moonlit Koi.
  const CatchRoll item = roll_catch(kSeed, 0, 2, 40, 10);
  EXPECT_FALSE(is_fish(item.what) || is_junk(item.what));
  EXPECT_EQ(item.what.seed, 17616682731635600154ull);
  EXPECT_EQ(item.what.rarity, kRarityMagic);
  EXPECT_EQ(item.what.level, 40);
  EXPECT_EQ(item.gold, 0u);
  struct Case {
    uint32_t tick;
    bool fish;
    uint8_t row;
    uint32_t gold;
  };
  for (const Case c : {Case{1, false, 0, 1}, Case{2, false, 2, 2}, Case{3, true, 1, 13}, Case{4, true, 3, 31},
                       Case{10, true, 6, 234}, Case{12, true, 5, 91}}) {
    const CatchRoll r = roll_catch(kSeed, c.tick, 2, 40, 10);
    EXPECT_EQ(is_fish(r.what), c.fish) << c.tick;
    EXPECT_EQ(is_junk(r.what), !c.fish) << c.tick;
    EXPECT_EQ(catch_row(r.what), c.row) << c.tick;
    EXPECT_EQ(r.gold, c.gold) << c.tick;
  }
}

TEST(Catch, OutcomeSharesFollowTheChances) {
  constexpr int kCasts = 200000;
  int items = 0, junk = 0, fish = 0;
  std::array<int, 8> rows{};
  for (int t = 0; t < kCasts; ++t) {
    const CatchRoll c = roll_catch(kSeed, static_cast<uint32_t>(t), 1, 100, 0);
    if (is_fish(c.what)) {
      ++fish;
      ++rows.at(catch_row(c.what));
      EXPECT_EQ(c.gold, kFishTable[catch_row(c.what)].value * 5);  // level 100: five times the value
    } else if (is_junk(c.what)) {
      ++junk;
      ASSERT_LT(catch_row(c.what), kJunkTable.size());
      EXPECT_EQ(c.gold, kJunkTable[catch_row(c.what)].value);  // junk does not grow
    } else {
      ++items;
      EXPECT_EQ(c.gold, 0u);
      EXPECT_EQ(c.what.origin, kOriginFished);
      EXPECT_EQ(c.what.level, 100);
      EXPECT_LE(c.what.rarity, kRarityElite);
    }
  }
  // Bonus 0: items 50,000 per million, junk 140,000, fish the rest.
  EXPECT_NEAR(items, kCasts * 0.05, kCasts * 0.005);
  EXPECT_NEAR(junk, kCasts * 0.14, kCasts * 0.01);
  EXPECT_EQ(items + junk + fish, kCasts);
  for (std::size_t r = 0; r < 8; ++r) EXPECT_NEAR(rows[r], fish * kFishTable[r].weight / 1000.0, fish * 0.006 + 5);
}

TEST(Catch, JunkTakesTheNextHundredFortyThousandPerMillion) {
  // Worked out apart from this code: cast 947 of player 2 draws u = 940499 and cast 261 draws 820000.
  // Bonus 1501 puts the item chance at 800500, so 940499 is the last junk value (800500 + 139999);
  // bonus 1260 puts it at 680000, so 820000 is the first fish value, here an Old Grumble.
  const CatchRoll last_junk = roll_catch(kSeed, 947, 2, 40, 1501);
  EXPECT_TRUE(is_junk(last_junk.what));
  const CatchRoll first_fish = roll_catch(kSeed, 261, 2, 40, 1260);
  EXPECT_TRUE(is_fish(first_fish.what));
  EXPECT_EQ(catch_row(first_fish.what), 7);
  EXPECT_EQ(first_fish.gold, 65u * 600 / 25);
  EXPECT_TRUE(is_junk(roll_catch(kSeed, 261, 2, 40, 1261).what));  // 500 more for items: junk again
}

TEST(Catch, LuckRaisesTheItemChance) {
  // Bonus 100: 100,000 per million; a negative bonus counts as 0.
  int lucky = 0, unlucky = 0;
  for (uint32_t t = 0; t < 100000; ++t) {
    lucky += !is_fish(roll_catch(kSeed, t, 0, 1, 100).what) && !is_junk(roll_catch(kSeed, t, 0, 1, 100).what);
    unlucky += !is_fish(roll_catch(kSeed, t, 0, 1, -50).what) && !is_junk(roll_catch(kSeed, t, 0, 1, -50).what);
  }
  EXPECT_NEAR(lucky, 10000, 600);
  EXPECT_NEAR(unlucky, 5000, 450);
}

TEST(Catch, FishGoldGrowsWithDepthUpToFloorHundred) {
  // Find one Old Grumble and check its gold at several levels: (min(level, 100) + 25) * 600 / 25.
  for (uint32_t t = 0; t < 1'000'000; ++t) {
    const CatchRoll c = roll_catch(kSeed, t, 4, 0, 0);
    if (!is_fish(c.what) || catch_row(c.what) != 7) continue;
    EXPECT_EQ(c.gold, 600u);
    EXPECT_EQ(roll_catch(kSeed, t, 4, 10, 0).gold, 35u * 600 / 25);
    EXPECT_EQ(roll_catch(kSeed, t, 4, 100, 0).gold, 3000u);
    EXPECT_EQ(roll_catch(kSeed, t, 4, 500, 0).gold, 3000u);
    EXPECT_EQ(catch_name(c.what), "Old Grumble");
    return;
  }
  FAIL() << "no Old Grumble found";
}

TEST(Catch, ItemLevelClamped) {
  for (uint32_t t = 0; t < 100000; ++t) {
    const CatchRoll c = roll_catch(kSeed, t, 3, 0, 0);
    if (is_fish(c.what) || is_junk(c.what)) continue;
    EXPECT_EQ(c.what.level, 1);
    EXPECT_EQ(roll_catch(kSeed, t, 3, 5000, 0).what.level, 999);
    EXPECT_FALSE(catch_name(c.what).empty());
    return;
  }
  FAIL() << "no item caught";
}

TEST(Catch, NamesOfFishAndJunk) {
  Catch c = Item::make(3, 0, 0, 0);
  c.fav = kFavJunk;
  EXPECT_EQ(catch_name(c), "Chipped Teacup");
  c.fav = kFavNoItem;
  EXPECT_EQ(catch_name(c), "Reedling Pike");
}

TEST(Catch, BiteDelayStaysInRange) {
  uint16_t lo = 1000, hi = 0;
  for (uint32_t t = 0; t < 20000; ++t) {
    const uint16_t d = fish_bite_delay(kSeed, t, t % 6);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  EXPECT_EQ(lo, 45);
  EXPECT_EQ(hi, 165);
  EXPECT_EQ(fish_bite_delay(kSeed, 77, 1), fish_bite_delay(kSeed, 77, 1));
}

}  // namespace
}  // namespace zun
