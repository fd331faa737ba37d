#include <gtest/gtest.h>

#include "sim/boons/boon_offer.hpp"
#include "sim/boons/boon_table.hpp"
#include "sim/core/rng.hpp"

namespace zun {
namespace {

// The draw rule written out once more, weight table first, to compare the picks against.
uint8_t draw_by_weights(const std::array<uint64_t, kBoonCount>& w, uint32_t hi) {
  uint64_t total = 0;
  for (uint64_t x : w) total += x;
  const uint64_t r = (total * hi) >> 32;
  uint64_t run = 0;
  for (int i = 0; i < kBoonCount; ++i) {
    run += w[i];
    if (run > r) return static_cast<uint8_t>(i);
  }
  return 255;
}

TEST(BoonState, Fresh) {
  const BoonState b = BoonState::fresh();
  for (const Bee& bee : b.bees) EXPECT_EQ(bee.target, -1);
  EXPECT_EQ(b.offer, (std::array<uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(b.rerolls, 1);
  EXPECT_FALSE(b.offer_open());
  EXPECT_EQ(b.banked + b.milestone + b.evolutions + b.offers_rolled, 0);
  EXPECT_EQ(b.available_evolution(), 255);
}

struct EvoCase {
  std::array<uint8_t, 2> first;   // boon, level
  std::array<uint8_t, 2> second;  // boon, level
  uint8_t taken;
  uint8_t want;
};

TEST(BoonState, AvailableEvolution) {
  const EvoCase cases[] = {
      {{kBoonFireball, 5}, {kBoonBurningBlows, 1}, 0, kEvoInferno},
      {{kBoonFireball, 4}, {kBoonBurningBlows, 5}, 0, 255},  // the first of the pair needs level 5
      {{kBoonBurningBlows, 5}, {kBoonFireball, 1}, 0, 255},  // order matters
      {{kBoonFireball, 5}, {kBoonBurningBlows, 1}, 1, 255},  // taken once, never again
      {{kBoonLeech, 5}, {kBoonBeserk, 2}, 0, kEvoBloodbath},
      {{kBoonArcticWind, 7}, {kBoonIceband, 1}, 0, kEvoGlacier},
      {{kBoonChainLightning, 5}, {kBoonStaticField, 1}, 4, kEvoTempest},
  };
  for (const EvoCase& c : cases) {
    BoonState b;
    b.levels[c.first[0]] = c.first[1];
    b.levels[c.second[0]] = c.second[1];
    b.evolutions = c.taken;
    EXPECT_EQ(b.available_evolution(), c.want) << int{c.first[0]};
  }
}

TEST(BoonOffer, DrawOrderFollowsTheWeights) {
  // Levels give weights: 5+ -> 0, 1..4 -> 2, 0 -> 3 with a masked element, else 1.
  BoonState b;
  b.levels[kBoonMultishot] = 5;
  b.levels[kBoonSwift] = 9;
  b.levels[kBoonVigor] = 2;
  b.levels[kBoonArmor] = 4;
  const uint32_t mask = 1u << 0;  // Fire
  for (uint64_t h : {uint64_t{1}, uint64_t{42}, uint64_t{0xDEADBEEF}, ~uint64_t{0}}) {
    std::array<uint64_t, kBoonCount> w{};
    for (int i = 0; i < kBoonCount; ++i) w[i] = 1;
    w[kBoonMultishot] = w[kBoonSwift] = 0;
    w[kBoonVigor] = w[kBoonArmor] = 2;
    w[kBoonFireball] = w[kBoonBurningBlows] = w[kBoonFlamethrower] = w[kBoonFireband] = 3;
    Rng rng{h};
    std::array<uint8_t, 3> want{};
    for (auto& c : want) {
      c = draw_by_weights(w, rng.next_u32());
      w[c] = 0;
    }
    EXPECT_EQ(pick_boons(b, h, 3, mask), want) << h;
  }
}

TEST(BoonOffer, FirstDrawBoundaries) {
  // A single weight-1 boon left besides weight 0 rows: every draw gives it. With two boons left of weights
  // 1 and 2 (a level-1 boon), r = (3 * hi) >> 32 picks the first only for hi below 2^32 / 3.
  BoonState b;
  b.levels.fill(5);
  b.levels[kBoonFairy] = 0;
  EXPECT_EQ(pick_boons(b, 7, 3, 0), (std::array<uint8_t, 3>{kBoonFairy, 255, 255}));
  b.levels[kBoonShrooms] = 1;
  int firsts = 0;
  for (uint64_t h = 0; h < 64; ++h) {
    Rng rng{h};
    const uint32_t hi = rng.next_u32();
    const auto cards = pick_boons(b, h, 2, 0);
    const bool fairy_first = (uint64_t{3} * hi >> 32) < 1;
    EXPECT_EQ(cards[0], fairy_first ? kBoonFairy : kBoonShrooms);
    EXPECT_EQ(cards[1], fairy_first ? kBoonShrooms : kBoonFairy);
    EXPECT_EQ(cards[2], 255);
    firsts += fairy_first;
  }
  EXPECT_GT(firsts, 5);
  EXPECT_LT(firsts, 40);
}

TEST(BoonOffer, EvolutionHeadsTheOffer) {
  BoonState b;
  b.levels[kBoonFireball] = 5;
  b.levels[kBoonBurningBlows] = 1;
  b.banked = 2;
  const uint64_t h = 99;
  roll_offer(b, h, 0);
  const auto two = pick_boons(b, h, 2, 0);
  EXPECT_EQ(b.offer, (std::array<uint8_t, 3>{100, two[0], two[1]}));
  EXPECT_NE(two[0], kBoonFireball);
  EXPECT_NE(two[1], 255);
  EXPECT_EQ(b.offers_rolled, 1);
  EXPECT_EQ(b.banked, 2);
}

TEST(BoonOffer, NothingLeftClosesTheOfferAndDropsBanked) {
  BoonState b;
  b.levels.fill(5);
  b.evolutions = 15;
  b.banked = 3;
  b.offers_rolled = 255;
  roll_offer(b, 5, ~0u);
  EXPECT_EQ(b.offer, (std::array<uint8_t, 3>{255, 255, 255}));
  EXPECT_FALSE(b.offer_open());
  EXPECT_EQ(b.banked, 0);
  EXPECT_EQ(b.offers_rolled, 0);  // wraps
}

TEST(BoonOffer, HashTakesEveryInput) {
  const uint64_t base = boon_offer_hash(1, 2, 3, 4, 5);
  EXPECT_NE(base, boon_offer_hash(9, 2, 3, 4, 5));
  EXPECT_NE(base, boon_offer_hash(1, 9, 3, 4, 5));
  EXPECT_NE(base, boon_offer_hash(1, 2, 9, 4, 5));
  EXPECT_NE(base, boon_offer_hash(1, 2, 3, 9, 5));
  EXPECT_NE(base, boon_offer_hash(1, 2, 3, 4, 9));
}

struct MilestoneCase {
  uint8_t milestone;
  bool open;
  uint8_t banked;
  uint32_t level;
  bool roll;
  uint8_t want_milestone;
  uint8_t want_banked;
};

TEST(BoonOffer, HashFoldsFloorPlayerOffersAndTickInThatOrder) {
  // Worked out apart from the code: keyed(seed, tag) folded with the floor, the player, the offers rolled
  // and the tick, one after the other.
  EXPECT_EQ(boon_offer_hash(1, 2, 3, 4, 5), 0x7103f882baea48beull);
  EXPECT_EQ(boon_offer_hash(0x5EED, 7, 1, 200, 12345), 0x7c9fb7028a5ecb3eull);
  // Folding the player before the floor would have given the value with the two swapped.
  EXPECT_NE(boon_offer_hash(1, 3, 2, 4, 5), boon_offer_hash(1, 2, 3, 4, 5));
}

TEST(BoonOffer, Milestones) {
  const MilestoneCase cases[] = {
      {0, false, 0, 4, false, 0, 0},   // below level 5: nothing
      {0, false, 0, 5, true, 1, 0},    // first pick: an offer at once
      {1, true, 0, 10, false, 2, 1},   // offer still open: banked
      {1, true, 0, 9, false, 1, 0},    // no new milestone
      {0, false, 0, 17, true, 3, 2},   // catching up three at once
      {0, true, 254, 25, false, 5, 255},  // banked saturates
      {250, false, 0, 60, false, 250, 0}, // level 60 is milestone 12
  };
  for (const MilestoneCase& c : cases) {
    BoonState b;
    b.milestone = c.milestone;
    if (c.open) b.offer[0] = 3;
    b.banked = c.banked;
    const MilestoneGrant g = take_milestones(b, c.level);
    EXPECT_EQ(g.roll_now, c.roll) << c.level;
    bank_picks(b, g.picks);
    EXPECT_EQ(b.milestone, c.want_milestone) << c.level;
    EXPECT_EQ(b.banked, c.want_banked) << c.level;
  }
  BoonState big;
  EXPECT_EQ(take_milestones(big, 5000).picks, 254u);  // milestone caps at 255, one rolled
  EXPECT_EQ(big.milestone, 255);
}

}  // namespace
}  // namespace zun
