/*
 * Round trips items through Item::encode and Item::decode, then reads counted runs of them with
 * the list functions. Input bytes come either from bytes_of or from hand-written arrays, and go
 * back through a ByteReader, often by way of decode_all, which also demands that a successful
 * decode used up the whole buffer. Fixed arrays pin the layout and the limits of the fields, while
 * generators with fixed seeds supply varied items and raw bytes that repeat from run to run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/core/rng.hpp"
#include "sim/items/item.hpp"

namespace zun {
namespace {

std::vector<uint8_t> bytes_of(const Item& it) {
  std::vector<uint8_t> out;
  it.encode(out);
  return out;
}

// A rejected input comes back as an empty optional without a test failure, so callers can use this
// for bad bytes too. The position check is an EXPECT because a gtest ASSERT returns void and would
// not compile in a function that returns a value.
std::optional<Item> decode_all(const std::vector<uint8_t>& b) {
  ByteReader r(b);
  auto it = Item::decode(r);
  if (it) {
    EXPECT_EQ(r.pos, b.size());
  }
  return it;
}

// Any item the simulation can hold: every field in its valid range, crafted or not.
Item random_item(Rng& g) {
  Item it;
  it.seed = g.next_u64();
  it.level = static_cast<uint16_t>(g.next_u64());
  it.rarity = static_cast<uint8_t>(g.range(6));
  it.origin = static_cast<uint8_t>(g.range(6));
  it.fav = static_cast<uint8_t>(g.range(2));
  // The field holds the table index plus one, so 1 to kBaseCount are valid and the default 0 means
  // that no base is forced.
  if (g.range(2) != 0) it.forced_base = static_cast<uint8_t>(1 + g.range(kBaseCount));
  if (g.range(2) != 0) it.heir = static_cast<uint8_t>(1 + g.range(kMaxHeirRank));
  // The stored list is filled only along with a craft count, because encoding drops it when the
  // count is 0 and the round trip would then compare unequal. 1 + range(65535) tops out at 65535,
  // so the cast cannot wrap back to 0.
  if (g.range(2) != 0) {
    it.craft_count = static_cast<uint16_t>(1 + g.range(65535));
    it.stored_count = static_cast<uint8_t>(g.range(7));
    for (uint8_t i = 0; i < it.stored_count; ++i) {
      it.stored[i] = {static_cast<uint8_t>(g.range(kStatCount)), static_cast<uint16_t>(g.next_u64())};
    }
  }
  return it;
}

TEST(ItemCodec, RoundTripsOverRandomItems) {
  Rng g{12345};
  for (int n = 0; n < 5000; ++n) {
    const Item it = random_item(g);
    const auto b = bytes_of(it);
    // The shortest form is seed 8, level 2, rarity, origin and flags, 13 bytes. The longest adds
    // forced base 1, heir 1, craft count 2, stored count 1 and six entries of 3 bytes: 13 + 5 + 18
    // = 36.
    ASSERT_GE(b.size(), 13u);
    ASSERT_LE(b.size(), 36u);
    const auto back = decode_all(b);
    ASSERT_TRUE(back) << n;
    ASSERT_EQ(*back, it) << n;
    ASSERT_EQ(back->expand().affixes, it.expand().affixes);
  }
}

TEST(ItemCodec, UncraftedStoredFieldsComeBackZero) {
  // The craft count stays 0 here, so the two stored entries are dead data: expansion ignores them
  // and encoding leaves them out. The decoded item therefore differs from the source, yet both
  // expand alike.
  Item it = Item::make(9, 3, kRarityRare, 0);
  it.stored_count = 2;
  it.stored[0] = {4, 99};
  const auto back = decode_all(bytes_of(it));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->stored_count, 0);
  EXPECT_EQ(back->stored[0], StoredAffix{});
  EXPECT_EQ(back->expand().affixes, it.expand().affixes);
}

TEST(ItemCodec, LayoutIsLittleEndianWithOptionalFields) {
  Item it = Item::make(0x0102030405060708ull, 0x0A0B, kRarityElite, 4);
  EXPECT_EQ(bytes_of(it),
            (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1, 0x0B, 0x0A, 3, 4, 0}));
  // With the optional fields set, the flags byte is 1 for fav, 2 for crafted, 4 for forced base
  // and 8 for heir, 0x0F in total. The fields follow in the order forced base, heir, craft count,
  // stored count, entries, which is not the order of the flag bits.
  it.fav = 1;
  it.forced_base = 67;
  it.heir = 2;
  it.craft_count = 0x0201;
  it.stored_count = 1;
  it.stored[0] = {19, 0xBEEF};
  EXPECT_EQ(bytes_of(it), (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1, 0x0B, 0x0A, 3, 4, 0x0F, 67, 2, 1, 2, 1,
                                                19, 0xEF, 0xBE}));
}

TEST(ItemCodec, EveryTruncationIsRejected) {
  Rng g{777};
  for (int n = 0; n < 300; ++n) {
    const auto b = bytes_of(random_item(g));
    // Stops one byte short of the full size, since the complete buffer does decode.
    for (size_t len = 0; len < b.size(); ++len) {
      ByteReader r(b.data(), len);
      ASSERT_FALSE(Item::decode(r)) << n << " at " << len;
    }
  }
}

TEST(ItemCodec, MalformedFieldsAreRejected) {
  // seed 1, level 1, rarity 2, origin 0, then flags and fields.
  auto with_tail = [](std::vector<uint8_t> tail) {
    std::vector<uint8_t> b = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0};
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> tail;
    bool ok;
  };
  // Each tail begins with the flags byte. In "affix id 20", 2 announces craft data, 1 0 is a craft
  // count of 1, the next 1 is one stored entry, and 20 0 0 is its id and roll; the same bytes with
  // id 19 pass, so the id alone causes the refusal.
  const std::vector<Case> cases = {
      {"plain", {0}, true},
      {"forced base 0", {4, 0}, false},
      {"forced base 1", {4, 1}, true},
      {"forced base 67", {4, 67}, true},
      {"forced base 68", {4, 68}, false},
      {"heir 0", {8, 0}, false},
      {"heir 8", {8, 8}, true},
      {"heir 9", {8, 9}, false},
      {"craft count 0", {2, 0, 0, 0}, false},
      {"stored count 6", {2, 1, 0, 6, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0}, true},
      {"stored count 7", {2, 1, 0, 7}, false},
      {"affix id 19", {2, 1, 0, 1, 19, 0, 0}, true},
      {"affix id 20", {2, 1, 0, 1, 20, 0, 0}, false},
      {"high flag bits ignored", {0xF0}, true},
  };
  for (const Case& c : cases) {
    const auto it = decode_all(with_tail(c.tail));
    EXPECT_EQ(it.has_value(), c.ok) << c.what;
  }
  const auto hi = decode_all(with_tail({0x20}));
  ASSERT_TRUE(hi);
  // Comparing whole items shows that an unknown flag bit leaves no trace in the decoded item.
  EXPECT_EQ(*hi, Item::make(1, 1, kRarityRare, 0));
}

TEST(ItemCodec, RarityAboveRelicReadsAsLegendary) {
  for (uint8_t rarity : {6, 200, 255}) {
    std::vector<uint8_t> b = {5, 0, 0, 0, 0, 0, 0, 0, 10, 0, rarity, 1, 0};
    const auto it = decode_all(b);
    ASSERT_TRUE(it);
    EXPECT_EQ(it->rarity, kRarityLegendary);
  }
}

TEST(ItemCodec, AnyBytesDecodeToASoundItemOrNothing) {
  Rng g{4242};
  int decoded = 0;
  for (int n = 0; n < 20000; ++n) {
    std::vector<uint8_t> b(g.range(40));
    for (auto& x : b) x = static_cast<uint8_t>(g.next_u32());
    if (b.size() > 12 && g.range(2) != 0) b[12] &= 0x0F;  // reach the optional fields more often
    ByteReader r(b);
    const auto it = Item::decode(r);
    if (!it) {
      // A failed decode must leave the reader where it started, even if several fields were read
      // before the bad one.
      EXPECT_EQ(r.pos, 0u);
      continue;
    }
    ++decoded;
    (void)it->expand().name();
    EXPECT_EQ(decode_all(bytes_of(*it)), it);
  }
  // Without this floor the loop could pass while nearly all inputs were refused and the checks on
  // decoded items hardly ran.
  EXPECT_GT(decoded, 1000);
}

// An heir rank above the cap expands like the cap but would not decode: it is written as the cap, so
// no encoded item is unreadable.
TEST(ItemCodec, HeirRankAboveTheCapIsWrittenAsTheCap) {
  for (int h : {9, 17, 255}) {
    Item it = Item::make(31, 20, kRarityElite, 0);
    it.heir = static_cast<uint8_t>(h);
    const auto back = decode_all(bytes_of(it));
    ASSERT_TRUE(back) << h;
    EXPECT_EQ(back->heir, kMaxHeirRank);
    EXPECT_EQ(back->expand().affixes, it.expand().affixes);
  }
}

TEST(ItemList, CollectsCompleteListsOnly) {
  std::vector<uint8_t> b;
  const Item a = Item::make(1, 2, kRarityMagic, 0);
  Item c = Item::make(3, 4, kRarityRare, 1);
  c.heir = 2;
  a.encode(b);
  c.encode(b);
  {
    ByteReader r(b);
    const auto list = collect_item_entries(r, 2);
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (std::vector<Item>{a, c}));
    EXPECT_TRUE(r.at_end());
  }
  {
    ByteReader r(b);
    // A count of 0 is a success with an empty list, distinct from the empty optional that reports
    // a failure.
    const auto list = collect_item_entries(r, 0);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(r.pos, 0u);
  }
  {
    // Three announced, two present: the third read is short.
    ByteReader r(b);
    bool short_read = false;
    // The overload with a flag hands back the items read before the failure, while the one without
    // it gives all of them or nothing.
    const auto got = collect_item_entries(r, 3, short_read);
    EXPECT_TRUE(short_read);
    EXPECT_EQ(got.size(), 2u);
    ByteReader r2(b);
    EXPECT_FALSE(collect_item_entries(r2, 3));
  }
  {
    // The second of three fails (heir 9): the list is none and reading stops there.
    std::vector<uint8_t> bad;
    a.encode(bad);
    const size_t second = bad.size();
    c.encode(bad);
    // Offset 13 is the byte right after the flags. It holds c's heir rank because c has no forced
    // base, which would come first.
    bad[second + 13] = 9;
    a.encode(bad);
    ByteReader r(bad);
    bool short_read = false;
    EXPECT_EQ(collect_item_entries(r, 3, short_read).size(), 1u);
    EXPECT_TRUE(short_read);
  }
  {
    // A huge count allocates nothing up front and fails at the end of the data.
    ByteReader r(b);
    EXPECT_FALSE(collect_item_entries(r, UINT64_MAX));
  }
}

TEST(ItemList, StepsThroughACountedList) {
  std::vector<uint8_t> b;
  const Item a = Item::make(11, 1, kRarityCommon, 0);
  a.encode(b);
  a.encode(b);
  ByteReader r(b);
  ItemEntryList list = item_entry_list(r, 2);
  EXPECT_EQ(list.left(), 2u);
  EXPECT_EQ(next_item_entry(list), a);
  EXPECT_EQ(list.left(), 1u);
  EXPECT_EQ(next_item_entry(list), a);
  EXPECT_FALSE(next_item_entry(list));
  // Both a finished and a broken list yield nothing, so failed is what tells them apart.
  EXPECT_FALSE(list.failed);
  // Five bytes cannot hold even the 13-byte minimum. The failure drops left from 4 to 0, so a loop
  // that runs on left also ends.
  ByteReader r2(b.data(), 5);
  ItemEntryList broken = item_entry_list(r2, 4);
  EXPECT_FALSE(next_item_entry(broken));
  EXPECT_TRUE(broken.failed);
  EXPECT_EQ(broken.left(), 0u);
}

}  // namespace
}  // namespace zun
