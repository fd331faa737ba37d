#include "sim/loot/loot_roll.hpp"

#include <gtest/gtest.h>

#include <array>

#include "sim/items/item_tables.hpp"

namespace zun {
namespace {

constexpr uint64_t kSeed = 0x5EED'1234'ABCDull;

TEST(LootRoll, SameKeysGiveSameDrop) {
  // Worked out apart from this code from the roll's steps: source 3 at depth 30 with bonus 40 drops an
  // item at (120000 + 30 x 1000) x 140 / 100 = 210000 per million, two levels above the depth; 41 of
  // these 200 rows drop one.
  int items = 0;
  for (uint64_t row = 0; row < 200; ++row) {
    const LootDrop a = roll_mob_loot(kSeed, 7, 99, row, 2, 3, 30, 0, 40);
    EXPECT_EQ(a, roll_mob_loot(kSeed, 7, 99, row, 2, 3, 30, 0, 40));
    EXPECT_EQ(a.gold, 6u);  // 30 / 10 + 3
    items += a.item.has_value();
  }
  EXPECT_EQ(items, 41);
  struct Case {
    uint64_t row;
    uint64_t seed;
    uint8_t rarity;
  };
  for (const Case c : {Case{12, 0xa2137d2b1f4fbf58ull, kRarityMagic},
                       Case{48, 0xb8cc207f209ad265ull, kRarityRare},
                       Case{158, 0x3d36ff8937c59d83ull, kRarityElite}}) {
    const LootDrop d = roll_mob_loot(kSeed, 7, 99, c.row, 2, 3, 30, 0, 40);
    ASSERT_TRUE(d.item.has_value()) << c.row;
    EXPECT_EQ(d.item->seed, c.seed) << c.row;
    EXPECT_EQ(d.item->rarity, c.rarity) << c.row;
    EXPECT_EQ(d.item->level, 32) << c.row;
    EXPECT_EQ(d.item->origin, 3) << c.row;
  }
  EXPECT_FALSE(roll_mob_loot(kSeed, 7, 99, 11, 2, 3, 30, 0, 40).item.has_value());
}

TEST(LootRoll, EveryKeyChangesTheRoll) {
  // With a sure item (chance capped at 500,000 x 2 per million), the item seed shows every key's effect.
  const auto seed_of = [](uint64_t s, uint64_t k1, uint64_t k2, uint64_t k3, uint64_t k4) {
    const LootDrop d = roll_mob_loot(s, k1, k2, k3, k4, 3, 100, 65535, 100);
    EXPECT_TRUE(d.item.has_value());
    return d.item ? d.item->seed : 0;
  };
  const uint64_t base = seed_of(kSeed, 1, 2, 3, 4);
  EXPECT_NE(base, seed_of(kSeed + 1, 1, 2, 3, 4));
  EXPECT_NE(base, seed_of(kSeed, 9, 2, 3, 4));
  EXPECT_NE(base, seed_of(kSeed, 1, 9, 3, 4));
  EXPECT_NE(base, seed_of(kSeed, 1, 2, 9, 4));
  EXPECT_NE(base, seed_of(kSeed, 1, 2, 3, 5));
  EXPECT_NE(base, seed_of(kSeed, 2, 1, 3, 4));  // order matters
}

TEST(LootRoll, ItemChanceFollowsTheTable) {
  struct Case {
    uint8_t source;
    uint32_t depth;
    uint16_t dry;
    int32_t bonus;
    int64_t want;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 4000},
      {0, 0, 150, 0, 4000},
      {0, 0, 150, -80, 4000},             // a negative bonus counts as 0
      {0, 0, 159, 0, 4000},               // 151..159 add nothing
      {0, 0, 160, 0, 14000},              // 160 adds one step
      {1, 10, 0, 0, 8000 + 10 * 100},
      {2, 250, 0, 0, 25000 + 100 * 300},  // depth counts at most 100 floors
      {3, 50, 0, 50, (120000 + 50 * 1000) * 150 / 100},
      {3, 100, 65535, 0, 500000},         // capped before the bonus
      {3, 100, 65535, 100, 1000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mob_item_chance(c.source, c.depth, c.dry, c.bonus), c.want)
        << int(c.source) << " " << c.depth << " " << c.dry << " " << c.bonus;
}

TEST(LootRoll, GoldIsDepthTenthsPlusSourceBase) {
  // Gold is multiplied only one time in a million, so these fixed rows see the plain amount.
  const std::array<uint32_t, 4> base = {1, 2, 3, 3};
  for (uint8_t src = 0; src < 4; ++src)
    for (uint32_t depth : {0u, 9u, 10u, 57u}) {
      const LootDrop d = roll_mob_loot(kSeed, depth, 1, 5, 0, src, depth, 0, 0);
      EXPECT_EQ(d.gold, depth / 10 + base[src]);
    }
}

TEST(LootRoll, OneKillInAMillionMultipliesGoldByAThousand) {
  // Find a kill whose first stream step is a multiple of 1,000,000 by searching the row key.
  uint64_t hits = 0;
  for (uint64_t row = 0; row < 3'000'000 && hits == 0; ++row) {
    const LootDrop d = roll_mob_loot(kSeed, 4, 0, row, 0, 1, 20, 0, 0);
    if (d.gold != 2 + 2) {
      EXPECT_EQ(d.gold, (2 + 2) * 1000u);
      ++hits;
    }
  }
  EXPECT_EQ(hits, 1u);
}

TEST(LootRoll, DistributionMatchesChanceAndRarityRules) {
  // Source 3 at depth 30: chance 150,000 per million; rarities 0/775/180/40/5 per mille.
  constexpr int kKills = 200000;
  std::array<int, 6> by_rarity{};
  int items = 0;
  for (int i = 0; i < kKills; ++i) {
    const LootDrop d = roll_mob_loot(kSeed, 30, 11, static_cast<uint64_t>(i), 1, 3, 30, 0, 0);
    if (!d.item) continue;
    ++items;
    ++by_rarity.at(d.item->rarity);
    EXPECT_EQ(d.item->level, 32);
    EXPECT_EQ(d.item->origin, 3);
  }
  EXPECT_NEAR(items, kKills * 0.15, kKills * 0.15 * 0.05);
  EXPECT_EQ(by_rarity[0], 0);  // source 3 is never Common
  EXPECT_NEAR(by_rarity[1], items * 0.775, items * 0.02);
  EXPECT_NEAR(by_rarity[2], items * 0.18, items * 0.02);
  EXPECT_GT(by_rarity[4], 0);
  EXPECT_LT(by_rarity[4], items / 50);
  EXPECT_EQ(by_rarity[5], 0);
}

TEST(LootRoll, RarityBandsChangeAtDepthsFiveAndTen) {
  // Worked out apart from this code: keys (1, 2, 62, 3) give a rarity draw of 990 of 1000 (130 of the 990
  // that the weights of depths 10..29 add up to for sources 0..2). A sure item (dry kills and bonus).
  struct Case {
    uint8_t source;
    uint32_t depth;
    uint8_t rarity;
  };
  const Case cases[] = {
      {3, 4, kRarityMagic},  {3, 5, kRarityRare},  {3, 9, kRarityRare},  {3, 10, kRarityElite},
      {0, 4, kRarityMagic},  {0, 5, kRarityRare},  {0, 9, kRarityRare},  {0, 10, kRarityCommon},
  };
  for (const Case& c : cases) {
    const LootDrop d = roll_mob_loot(kSeed, 1, 2, 62, 3, c.source, c.depth, 65535, 100);
    ASSERT_TRUE(d.item.has_value());
    EXPECT_EQ(d.item->rarity, c.rarity) << int{c.source} << " at " << c.depth;
  }
}

TEST(LootRoll, LegendaryOnlyFromEliteSourcesAtDepthThirty) {
  for (uint8_t src = 0; src < 4; ++src)
    for (uint32_t depth : {0u, 5u, 10u, 29u, 30u, 80u}) {
      bool legendary = false;
      for (uint64_t row = 0; row < 4000; ++row) {
        const LootDrop d = roll_mob_loot(kSeed, depth, 3, row, 0, src, depth, 65535, 100);
        ASSERT_TRUE(d.item.has_value());
        legendary |= d.item->rarity == kRarityLegendary;
        if (src == 3) {
          EXPECT_NE(d.item->rarity, kRarityCommon);
        }
        if (depth < 5) {
          EXPECT_LE(d.item->rarity, kRarityMagic);
        }
      }
      EXPECT_EQ(legendary, src == 3 && depth >= 30) << int(src) << " " << depth;
    }
}

TEST(LootRoll, ItemLevelIsClamped) {
  const auto level_of = [](uint8_t src, uint32_t depth) {
    const LootDrop d = roll_mob_loot(kSeed, 1, 1, 1, 1, src, depth, 65535, 100);
    return d.item ? d.item->level : uint16_t{0};
  };
  EXPECT_EQ(level_of(0, 0), 1);
  EXPECT_EQ(level_of(3, 0), 2);
  EXPECT_EQ(level_of(0, 998), 998);
  EXPECT_EQ(level_of(3, 998), 999);
  EXPECT_EQ(level_of(3, 4'000'000'000u), 999);
}

TEST(LootRoll, SourceByKind) {
  const std::array<uint8_t, 13> want = {0, 2, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0, 0};
  for (uint8_t k = 0; k < 13; ++k) {
    EXPECT_EQ(loot_source(k, false), want[k]) << int(k);
    EXPECT_EQ(loot_source(k, true), 3);
  }
}

}  // namespace
}  // namespace zun
