/*
 * Pins the byte format of quests and quest lists, the list's own rules, and the contents of rolled
 * offers. Most codec tests encode a valid sample, change one byte or field and decode it again, so
 * a rejection has a single cause. Decoding is checked for one entry, for a run of entries and for
 * a list with its header; in the latter two, one bad entry fails the whole. The offer tests
 * recompute targets and rewards from tables kept here and compare them with roll_quest_offers over
 * many seeds.
 */
#include <gtest/gtest.h>

#include "sim/quest/quest.hpp"
#include "sim/quest/quest_offers.hpp"

namespace zun {
namespace {

// A record that decodes for kinds 0 to 5: progress 2 is below target 5 and fame is under the
// limit. Only slay quests get a nonzero param.
Quest sample(uint8_t kind = QUEST_DIVE) {
  Quest q;
  q.kind = kind;
  q.param = kind == QUEST_SLAY ? 7 : 0;
  q.big = 1;
  q.target = 5;
  q.progress = 2;
  q.fame = 88;
  q.gold = 1953;
  q.clock = 13500;
  return q;
}

TEST(QuestCodec, EntryLayoutIsNineteenLittleEndianBytes) {
  std::vector<uint8_t> b;
  // In hex, gold 1953 is 0x07a1 and clock 13500 is 0x34bc, each stored low byte first in four
  // bytes. The widths add up to 3 x 1 + 2 x 2 + 3 x 4 = 19.
  sample().encode(b);
  const std::vector<uint8_t> expect = {5,    0,    1,    5, 0, 2, 0, 88, 0, 0, 0,
                                       0xa1, 0x07, 0,    0, 0xbc, 0x34, 0, 0};
  EXPECT_EQ(b, expect);
  ByteReader r(b);
  EXPECT_EQ(Quest::decode(r), sample());
  EXPECT_EQ(r.pos, 19u);
}

TEST(QuestCodec, BadEntriesAreRejected) {
  struct Case {
    size_t at;
    uint8_t value;
    bool ok;
  };
  // Offsets: kind 0, parameter 1, big 2, target 3..4, progress 5..6, fame 7..10.
  const Case cases[] = {
      {0, 6, false},  {0, 255, false}, {1, 13, false}, {1, 12, true},
      {3, 0, false},  // target 0 (its high byte is 0 too)
      {5, 6, false},  // progress above target
      {5, 5, true},   {2, 9, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b;
    sample().encode(b);
    b[c.at] = c.value;
    ByteReader r(b);
    const auto q = Quest::decode(r);
    EXPECT_EQ(q.has_value(), c.ok) << c.at << " " << int(c.value);
    if (q) {
      // A big byte of 9 is not an error: it decodes to a value of at most 1.
      EXPECT_LE(q->big, 1);
    }
  }
  for (uint32_t fame : {100000u, 100001u, UINT32_MAX}) {
    Quest q = sample();
    q.fame = fame;
    std::vector<uint8_t> b;
    q.encode(b);
    ByteReader r(b);
    EXPECT_EQ(Quest::decode(r).has_value(), fame <= 100000) << fame;
  }
}

TEST(QuestCodec, NegativeGoldRewardDecodesAsNothing) {
  // As an unsigned amount -1 would pay 4294967295; INT32_MIN is the value that cannot be negated
  // in 32 bits.
  for (int32_t gold : {-1, INT32_MIN, -1953}) {
    Quest q = sample();
    q.gold = gold;
    std::vector<uint8_t> b;
    q.encode(b);
    ByteReader r(b);
    const auto d = Quest::decode(r);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->gold, 0);
    EXPECT_EQ(d->payout_gold(), 0u);
    EXPECT_EQ(q.payout_gold(), 0u);  // even a record made in memory never pays a wrapped amount
  }
}

TEST(QuestCodec, ListRoundTripAndRejections) {
  QuestList list;
  list.push(sample(QUEST_SLAY));
  list.push(sample(QUEST_FISH));
  std::vector<uint8_t> b;
  encode_quest_list(b, 0x1234, list);
  ASSERT_EQ(b.size(), 3u + 2 * 19);
  EXPECT_EQ(b[0], 0x34);
  EXPECT_EQ(b[2], 2);
  {
    ByteReader r(b);
    const auto d = decode_quest_list(r);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->counter, 0x1234);
    EXPECT_EQ(d->list, list);
  }
  // Every proper prefix, from 0 to 40 bytes, must fail, wherever the cut falls.
  for (size_t n = 0; n < b.size(); ++n) {
    ByteReader r(b.data(), n);
    EXPECT_FALSE(decode_quest_list(r)) << n;
  }
  // One failing entry fails the whole list.
  std::vector<uint8_t> bad = b;
  bad[3 + 19] = 6;
  ByteReader r1(bad);
  EXPECT_FALSE(decode_quest_list(r1));
  // A count above three fails before any entry is read.
  std::vector<uint8_t> four = {0, 0, 4};
  // All four entries are present and valid, so only the count of 4 can cause the failure.
  for (int i = 0; i < 4; ++i) sample().encode(four);
  ByteReader r2(four);
  EXPECT_FALSE(decode_quest_list(r2));
  // An empty list reads back empty.
  std::vector<uint8_t> none;
  encode_quest_list(none, 9, QuestList{});
  ByteReader r3(none);
  const auto e = decode_quest_list(r3);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->list.empty());
}

TEST(QuestCodec, CollectEntriesIsAllOrNothing) {
  std::vector<uint8_t> b;
  for (int i = 0; i < 3; ++i) sample().encode(b);
  ByteReader r0(b);
  const auto zero = collect_quest_entries(r0, 0);
  ASSERT_TRUE(zero);
  EXPECT_TRUE(zero->empty());
  EXPECT_EQ(r0.pos, 0u);
  ByteReader r3(b);
  EXPECT_EQ(collect_quest_entries(r3, 3)->size(), 3u);
  b[19] = 200;  // the second entry's kind
  ByteReader rb(b);
  EXPECT_FALSE(collect_quest_entries(rb, 3));
  // A huge count over a short buffer fails without reserving for it.
  ByteReader rh(b);
  EXPECT_FALSE(collect_quest_entries(rh, UINT64_MAX));
}

TEST(QuestList, EraseKeepsOrderAndIgnoresBadIndices) {
  QuestList l;
  for (uint8_t k : {0, 1, 2}) l.push(sample(k));
  // A list holds at most three quests; a fourth push returns false and changes nothing.
  EXPECT_FALSE(l.push(sample(3)));
  EXPECT_TRUE(l.erase(0));
  ASSERT_EQ(l.size(), 2);
  EXPECT_EQ(l[0].kind, 1);
  EXPECT_EQ(l[1].kind, 2);
  EXPECT_FALSE(l.erase(2));
  EXPECT_EQ(l.size(), 2);
  // The freed slot is zeroed so equal lists compare and hash equal.
  QuestList m;
  m.push(sample(1));
  m.push(sample(2));
  EXPECT_EQ(l, m);
}

TEST(QuestLists, Helpers) {
  EXPECT_EQ(bytes_not_in_list({0, 1, 2, 3, 4, 5}, {1, 4}), (std::vector<uint8_t>{0, 2, 3, 5}));
  QuestList l;
  Quest odd = sample();
  // Kind 9 lies outside 0 to 5 and is reported as 0 instead of being dropped, so the result keeps
  // one entry per quest.
  odd.kind = 9;
  l.push(sample(3));
  l.push(odd);
  EXPECT_EQ(quest_kinds(l), (std::vector<uint8_t>{3, 0}));
  // The first argument is the depth reached, the other two the inclusive range of kinds to choose
  // from: 0 to 12 gives 13 when depth excludes nothing. Depth 5 adds 3, 4, 7 and 8 but not 5 and
  // 6, so kinds do not unlock in numeric order.
  EXPECT_EQ(quest_target_mob_kinds(1, 0, 12), (std::vector<uint8_t>{0, 1, 2}));
  EXPECT_EQ(quest_target_mob_kinds(5, 0, 12), (std::vector<uint8_t>{0, 1, 2, 3, 4, 7, 8}));
  EXPECT_EQ(quest_target_mob_kinds(UINT32_MAX, 0, 12).size(), 13u);
}

// Expected rewards straight from the table: fame base + 5 per ten floors (to 500), x1.6 when big; gold
// = fame x 6 x max(deepest, 1) / 10.
uint32_t expected_fame(uint8_t kind, bool big, uint32_t deepest) {
  const uint32_t base[6] = {25, 35, 30, 30, 20, 40};
  // Whole tens count: depth 37 adds 3 x 5 = 15, while 5000 is cut to 500 and adds 250.
  uint32_t f = base[kind] + 5 * (std::min<uint32_t>(deepest, 500) / 10);
  return big ? f * 160 / 100 : f;
}

TEST(QuestOffers, KindsTargetsAndRewardsFollowTheTable) {
  // Slot 0 is a filler, because slay targets come from kills, indexed by param and doubled when
  // big.
  const uint16_t normal[6] = {0, 4, 3, 2, 3, 3}, big[6] = {0, 8, 5, 3, 5, 5};
  const uint16_t kills[10] = {150, 40, 60, 15, 80, 50, 40, 60, 30, 25};
  int bigs = 0, total = 0;
  for (uint64_t seed = 0; seed < 300; ++seed) {
    for (uint32_t deepest : {0u, 1u, 37u, 499u, 5000u}) {
      const QuestOffers o = roll_quest_offers(seed, 2, 3, 4, deepest, {});
      std::array<bool, 6> seen{};
      for (const Quest& q : o.offers) {
        ASSERT_LE(q.kind, 5);
        EXPECT_FALSE(seen[q.kind]);
        seen[q.kind] = true;
        ASSERT_LE(q.big, 1);
        bigs += q.big;
        ++total;
        EXPECT_EQ(q.progress, 0);
        EXPECT_EQ(q.clock, 0);
        if (q.kind == QUEST_SLAY) {
          ASSERT_LE(q.param, 9);
          if (deepest <= 1) {
            EXPECT_LE(q.param, 2);
          }
          EXPECT_EQ(q.target, kills[q.param] * (q.big ? 2 : 1));
        } else {
          EXPECT_EQ(q.param, 0);
          EXPECT_EQ(q.target, q.big ? big[q.kind] : normal[q.kind]);
        }
        EXPECT_EQ(q.fame, expected_fame(q.kind, q.big, deepest));
        // Gold uses the uncapped depth, unlike fame, and treats 0 as 1: at depth 5000 a normal
        // slay quest gives 275 fame and 275 x 6 x 5000 / 10 = 825000 gold.
        EXPECT_EQ(q.gold, static_cast<int32_t>(uint64_t{q.fame} * 6 * std::max(deepest, 1u) / 10));
      }
    }
  }
  // About 35 % of offers are big; with whole-number division, 32 to 38 passes.
  EXPECT_NEAR(bigs * 100 / total, 35, 3);
}

TEST(QuestOffers, HeldKindsAreNeverOffered) {
  QuestList held;
  held.push(sample(QUEST_ELITES));
  held.push(sample(QUEST_FISH));
  for (uint64_t seed = 0; seed < 200; ++seed) {
    const QuestOffers o = roll_quest_offers(seed, 0, 0, 0, 10, held);
    for (const Quest& q : o.offers) {
      EXPECT_NE(q.kind, QUEST_ELITES);
      EXPECT_NE(q.kind, QUEST_FISH);
      EXPECT_NE(q.big, 2);
    }
  }
}

TEST(QuestOffers, PinnedExamplesAndDeterminism) {
  // Depth 0 or 1: the bare bases; a normal slay quest pays 25 fame and 15 gold.
  // Depth 37, a big dive: (40 + 15) x 160 / 100 = 88 fame, 88 x 6 x 37 / 10 = 1953 gold, target 5.
  bool slay = false, dive = false;
  for (uint64_t seed = 0; seed < 2000 && !(slay && dive); ++seed) {
    for (const Quest& q : roll_quest_offers(seed, 1, 0, 0, 1, {}).offers)
      if (q.kind == QUEST_SLAY && !q.big) {
        EXPECT_EQ(q.fame, 25u);
        EXPECT_EQ(q.gold, 15);
        slay = true;
      }
    for (const Quest& q : roll_quest_offers(seed, 1, 0, 0, 37, {}).offers)
      if (q.kind == QUEST_DIVE && q.big) {
        EXPECT_EQ(q.fame, 88u);
        EXPECT_EQ(q.gold, 1953);
        EXPECT_EQ(q.target, 5);
        dive = true;
      }
  }
  // Without this the checks above would pass if no seed ever rolled the two wanted quests.
  EXPECT_TRUE(slay && dive);
  // Same inputs, same offers; each counter moves them.
  int moved_counter = 0, moved_stock = 0, moved_player = 0;
  for (uint64_t seed = 0; seed < 50; ++seed) {
    const QuestOffers a = roll_quest_offers(seed, 1, 5, 9, 20, {});
    EXPECT_EQ(a, roll_quest_offers(seed, 1, 5, 9, 20, {}));
    moved_counter += !(a == roll_quest_offers(seed, 1, 6, 9, 20, {}));
    moved_stock += !(a == roll_quest_offers(seed, 1, 5, 10, 20, {}));
    moved_player += !(a == roll_quest_offers(seed, 2, 5, 9, 20, {}));
  }
  // Two different inputs can roll equal offers by chance, so 41 of 50 seeds moving is enough.
  EXPECT_GT(moved_counter, 40);
  EXPECT_GT(moved_stock, 40);
  EXPECT_GT(moved_player, 40);
}

}  // namespace
}  // namespace zun
