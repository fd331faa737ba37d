/*
 * Pins the fame rules as plain arithmetic, without a world: points map to a rank, grants add up to
 * a cap, ranks open item rarities, and floors and bosses yield points. The unlock cases pass their
 * points through fame_rank first, so they also depend on its thresholds.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/fame/fame.hpp"

namespace zun {
namespace {

TEST(Fame, RankThresholds) {
  struct Case {
    uint32_t points;
    uint8_t rank;
  };
  // Thresholds are tried at their own value and one below: 99 is still rank 0, 100 is rank 1.
  const std::vector<Case> cases = {
      {0, 0},    {99, 0},   {100, 1},  {299, 1},   {300, 2},   {699, 2},    {700, 3},       {1399, 3},
      {1400, 4}, {2499, 4}, {2500, 5}, {3999, 5},  {4000, 6},  {5999, 6},   {6000, 7},      {8499, 7},
      {8500, 8}, {11999, 8}, {12000, 9}, {kFameCap, 9}, {UINT32_MAX, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(fame_rank(c.points), c.rank) << c.points;
  EXPECT_EQ(kFameRanks[0].name, "Unknown");
  EXPECT_EQ(kFameRanks[9].name, "Fabled");
}

TEST(Fame, RankSpans) {
  EXPECT_EQ(fame_rank_span(0).low, 0u);
  EXPECT_EQ(fame_rank_span(0).high, 100u);
  EXPECT_EQ(fame_rank_span(4).low, 1400u);
  // The upper end is exclusive: 2500 points already belong to rank 5.
  EXPECT_EQ(fame_rank_span(4).high, 2500u);
  EXPECT_EQ(fame_rank_span(8).high, 12000u);
  EXPECT_EQ(fame_rank_span(9).low, 12000u);
  EXPECT_FALSE(fame_rank_span(9).high);
  EXPECT_EQ(fame_rank_span(200).low, 12000u);
  EXPECT_FALSE(fame_rank_span(200).high);
}

TEST(Fame, GrantSaturatesThenCaps) {
  EXPECT_EQ(fame_after_grant(kFameCap - 10, 50), kFameCap);
  EXPECT_EQ(fame_after_grant(0, UINT32_MAX), kFameCap);
  // A plain 32-bit sum would wrap to kFameCap - 1 and slip under the cap, so the addition must
  // saturate before the cap is applied.
  EXPECT_EQ(fame_after_grant(kFameCap, UINT32_MAX), kFameCap);
  EXPECT_EQ(fame_after_grant(UINT32_MAX, UINT32_MAX), kFameCap);
  EXPECT_EQ(fame_after_grant(250, 1250), 1500u);
}

TEST(Fame, UnlockCodes) {
  EXPECT_EQ(fame_unlock_code(fame_rank(250), fame_rank(1500)), kFameUnlockLegendary);
  EXPECT_EQ(fame_unlock_code(fame_rank(0), fame_rank(1400)), kFameUnlockLegendary);  // both steps: 4 wins
  EXPECT_EQ(fame_unlock_code(fame_rank(250), fame_rank(350)), kFameUnlockElite);
  EXPECT_EQ(fame_unlock_code(fame_rank(0), fame_rank(300)), kFameUnlockElite);
  EXPECT_EQ(fame_unlock_code(fame_rank(350), fame_rank(800)), kFameUnlockNone);
  // Rank 4 was held before the grant, so its unlock is not reported again.
  EXPECT_EQ(fame_unlock_code(fame_rank(1400), fame_rank(12000)), kFameUnlockNone);
}

TEST(Fame, WearGates) {
  struct Case {
    uint8_t rarity;
    uint8_t need;
  };
  const std::vector<Case> cases = {{kRarityCommon, 0}, {kRarityMagic, 0},     {kRarityRare, 0},
                                   {kRarityElite, 2},  {kRarityLegendary, 4}, {kRarityRelic, 0}};
  for (const Case& c : cases) {
    const Item it = Item::make(1, 1, c.rarity, 0);
    EXPECT_EQ(wear_rank(it), c.need) << int(c.rarity);
    for (uint8_t rank = 0; rank <= kMaxFameRank; ++rank) EXPECT_EQ(can_wear(rank, it), rank >= c.need);
  }
}

TEST(Fame, RequiredRankOverItemGroups) {
  const std::vector<Item> bag = {Item::make(1, 1, kRarityRare, 0), Item::make(2, 1, kRarityRelic, 0)};
  std::array<std::optional<Item>, 8> equip{};
  equip[3] = Item::make(3, 1, kRarityElite, 0);
  // The result is the highest need in any group, but at least the rank passed in: the equipped
  // Elite gives 2 here, while 7 stays 7 below.
  EXPECT_EQ(required_fame_rank(0, bag, {}, equip), 2);
  EXPECT_EQ(required_fame_rank(0, bag, {}, {}), 0);
  EXPECT_EQ(required_fame_rank(7, bag, {}, equip), 7);
  const std::vector<Item> stash = {Item::make(4, 1, kRarityLegendary, 0)};
  EXPECT_EQ(required_fame_rank(0, {}, stash, {}), 4);
}

TEST(Fame, FloorAndBossAmounts) {
  // The first argument is excluded, so this pays for floors 1, 2 and 3.
  EXPECT_EQ(floor_fame(0, 3), 21u);  // 6 + 7 + 8
  EXPECT_EQ(floor_fame(249, 250), 205u);
  EXPECT_EQ(floor_fame(5, 5), 0u);
  EXPECT_EQ(floor_fame(9, 4), 0u);
  EXPECT_EQ(floor_fame(199, 201), 205u + 205u);
  // 1..200 give 20100 + 1000; beyond that 205 each, saturating at the top.
  EXPECT_EQ(floor_fame(0, 200), 21100u);
  EXPECT_EQ(floor_fame(0, UINT32_MAX), UINT32_MAX);
  EXPECT_EQ(boss_fame(10, 1), 50u);
  EXPECT_EQ(boss_fame(50, 2), 300u);
  // Depth stops counting at 200: (50 + 5 x 200) / 2 = 525, times 2 is 1050.
  EXPECT_EQ(boss_fame(300, 2), 1050u);
  EXPECT_EQ(boss_fame(25, 1), 87u);  // 175 / 2 rounded down
  EXPECT_EQ(boss_fame(25, 0), 0u);
}

}  // namespace
}  // namespace zun
