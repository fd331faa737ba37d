/*
 * Checks how a player's state is written to bytes and read back. The writer turns one player's
 * part of the world into a 6-byte header and a run of sections, each a tag byte, a four-byte
 * length and a payload, closed by a seal that hashes the bytes before it. Damage has three grades:
 * a broken container or core yields no character, a bad section sets a flag in `lost` while the
 * rest loads, and a wrong, absent or misplaced seal only changes `status`. Most decode tests build
 * or alter such bytes by hand to reach one grade.
 */
#include <gtest/gtest.h>

#include "sim/character/blob.hpp"
#include "sim/character/saved.hpp"
#include "sim/portal/floor_flow.hpp"
#include "tests/sim/character/character_fixture.hpp"

namespace zun {
namespace {

using namespace testing_character;

template <size_t N>
ItemList<N> pinned(const ItemList<N>& list) {
  // Items come out of the blob in pinned form, so the world's items are converted before they are
  // compared. Both lists have the same limit, so no item is refused here.
  ItemList<N> out;
  for (const Item& it : list) out.push_back(it.pinned());
  return out;
}

// What the blob of player p must decode to.
void expect_carries(const World& w, uint8_t p, const SavedCharacter& c) {
  EXPECT_EQ(c.xp, w.players[p].xp);
  EXPECT_EQ(c.gold, w.players[p].gold);
  EXPECT_EQ(c.kills, w.players[p].kills);
  EXPECT_EQ(c.deepest, w.deepest[p]);
  EXPECT_EQ(c.loot_filter, w.loot.of(p).loot_filter);
  EXPECT_EQ(c.relic_boss_floor, w.relic_boss_floor[p]);
  EXPECT_EQ(c.heir, w.heirs[p]);
  // The bag is saved only in town. On a dungeon floor it must come back empty, while stash and
  // equipment are kept in both places.
  if (w.floor == 0) {
    EXPECT_EQ(c.bag, pinned(w.loot.of(p).bag));
  } else {
    EXPECT_TRUE(c.bag.empty());
  }
  EXPECT_EQ(c.stash, pinned(w.loot.of(p).stash));
  for (size_t g = 0; g < kEquipSlots; ++g) {
    // This has to be an ASSERT, since the next lines read through both optionals. A failure leaves
    // only this helper; the calling test goes on.
    ASSERT_EQ(c.equipment[g].has_value(), w.loot.of(p).equipment[g].has_value()) << g;
    if (c.equipment[g]) {
      EXPECT_EQ(*c.equipment[g], w.loot.of(p).equipment[g]->pinned());
    }
  }
  ASSERT_TRUE(c.class_build);
  EXPECT_EQ(c.class_build->earned, w.classes[p].earned);
  EXPECT_EQ(c.class_build->floors, w.classes[p].floors);
  EXPECT_EQ(c.class_build->ranks, w.classes[p].ranks);
  EXPECT_EQ(c.class_build->attrs, w.classes[p].attrs);
  EXPECT_EQ(c.class_build->runes, w.classes[p].runes);
  ASSERT_TRUE(c.glyph_board);
  EXPECT_EQ(c.glyph_board->bag, w.glyph_boards[p].bag);
  EXPECT_EQ(c.glyph_board->placed, w.glyph_boards[p].placed);
  EXPECT_EQ(c.glyph_board->keys, w.glyph_boards[p].keys);
  ASSERT_TRUE(c.pet);
  EXPECT_EQ(c.pet->exists, w.pets[p].exists);
  if (c.pet->exists) {
    EXPECT_EQ(c.pet->stage, w.pets[p].stage);
    EXPECT_EQ(c.pet->mood, w.pets[p].mood);
    EXPECT_EQ(c.pet->stage_kills, w.pets[p].stage_kills);
  }
  EXPECT_EQ(c.fame, w.fame[p]);
  EXPECT_EQ(c.quest_board_seq, w.quest_board_seq[p]);
  EXPECT_EQ(c.quests, w.quests[p]);
  EXPECT_EQ(c.version, 1);
  EXPECT_EQ(c.lost, 0);
  EXPECT_EQ(c.status, 0);
}

struct CharacterState {
  const char* name;
  void (*make)(World&);
};

const CharacterState kStates[] = {
    {"fresh", [](World&) {}},
    {"full", [](World& w) { fill_character(w); }},
    {"full stash and bag", [](World& w) {
       fill_character(w);
       // push_back returns false once a list is full, so these loops end at the limits, 12 for the
       // bag and 60 for the stash. The stash seeds run 900, 901 and so on, so a lost or swapped
       // item would show.
       while (w.loot.of(0).bag.push_back(Item::make(7, 3, 4, 2))) {}
       for (uint32_t i = 0; w.loot.of(0).stash.push_back(Item::make(900 + i, 9, i % 6, 5)); ++i) {}
       for (auto& slot : w.loot.of(0).equipment) slot = Item::make(44, 12, 1, 0);
     }},
    {"heir without boss depth", [](World& w) {
       // This state and the next each set one of the two optional sections alone, so neither may
       // depend on the other being there.
       w.heirs[0] = HeirPerks{0, 1, 0, {}};
     }},
    {"boss depth without heir", [](World& w) {
       w.deepest[0] = 50;
       w.relic_boss_floor[0] = 50;
     }},
    {"extreme counters", [](World& w) {
       w.players[0].xp = UINT32_MAX;
       w.players[0].gold = UINT32_MAX;
       w.players[0].kills = UINT32_MAX;
       // 9999, the filter value 4 and the fame cap are the highest values that decode accepts as
       // they are, so they must come back unchanged.
       w.deepest[0] = 9999;
       w.relic_boss_floor[0] = 9999;
       w.loot.of(0).loot_filter = 4;
       w.fame[0] = kBlobFameCap;
     }},
    {"on a dungeon floor", [](World& w) {
       fill_character(w);
       enter_floor(w, 2);
       fill_character(w);
     }},
};

TEST(CharacterBlob, RoundTripsCharactersInManyStates) {
  for (const CharacterState& st : kStates) {
    SCOPED_TRACE(st.name);
    World w = town_with_player();
    st.make(w);
    const std::vector<uint8_t> blob = character_blob(w, 0);
    EXPECT_EQ(character_blob(w, 0), blob) << "writing again gives the same bytes";
    auto c = SavedCharacter::decode(blob);
    ASSERT_TRUE(c);
    expect_carries(w, 0, *c);
    EXPECT_LE(blob.size(), kBlobMaxBytes);
  }
}

TEST(CharacterBlob, SectionsInWriterOrderWithOptionalOnesOnlyWhenSet) {
  World w = town_with_player();
  auto tags = [&] {
    std::vector<uint8_t> t;
    for (const SectionAt& s : sections_of(character_blob(w, 0))) t.push_back(s.tag);
    return t;
  };
  // The order is not numeric: the seal, tag 6, stays behind 7, 8 and 9 because it has to cover
  // every other section.
  EXPECT_EQ(tags(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 7, 6}));
  w.relic_boss_floor[0] = 25;
  w.heirs[0].levels[4] = 1;
  EXPECT_EQ(tags(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 9, 8, 7, 6}));
  const std::vector<uint8_t> blob = character_blob(w, 0);
  const SectionAt core = sections_of(blob)[0];
  // Four 32-bit numbers and the one-byte loot filter: 4 * 4 + 1 = 17.
  EXPECT_EQ(core.len, 17u);
  const SectionAt seal = sections_of(blob).back();
  EXPECT_EQ(seal.len, 8u);
  // Tag and length take 5 bytes and the hash 8, so the blob ends 13 bytes after the start of its
  // seal.
  EXPECT_EQ(seal.pos + 13, blob.size());
}

TEST(CharacterBlob, BadPlayerIndexIsFatal) {
  World w = town_with_player();
  EXPECT_DEATH(character_blob(w, 6), "");
}

TEST(SealHash, IsFnv1aFromTheStartValue) {
  EXPECT_EQ(seal_hash({}), kSealStart);
  EXPECT_NE(kSealStart, 0xcbf29ce484222325ull);  // not the standard basis
  const uint8_t ab[] = {'a', 'b'};
  // Two steps by hand. The xor comes before the multiplication, which is what sets FNV-1a apart
  // from FNV-1, and the product wraps at 64 bits.
  uint64_t h = kSealStart;
  h = (h ^ 'a') * 0x100000001b3ull;
  h = (h ^ 'b') * 0x100000001b3ull;
  EXPECT_EQ(seal_hash(ab), h);
}

TEST(BlobDecode, RejectsMalformedContainers) {
  const std::vector<uint8_t> good = BlobBuilder{}.core(1, 2, 3, 4, 1).seal().bytes;
  ASSERT_TRUE(SavedCharacter::decode(good));
  auto rejected = [](std::vector<uint8_t> b) { return !SavedCharacter::decode(b).has_value(); };
  EXPECT_TRUE(rejected({}));
  EXPECT_TRUE(rejected({'Z', 'U', 'N', 'C', 1, 0}));  // header only
  // A section head takes 5 bytes, so 1 to 4 spare bytes cannot form one. Five zero bytes would
  // already read as an empty section of tag 0, which decode skips.
  for (size_t extra = 1; extra <= 4; ++extra) {
    std::vector<uint8_t> b{'Z', 'U', 'N', 'C', 1, 0};
    b.resize(6 + extra, 0);
    EXPECT_TRUE(rejected(b)) << "7 to 10 bytes";
    std::vector<uint8_t> tail = good;
    tail.resize(good.size() + extra, 0);
    EXPECT_TRUE(rejected(tail)) << "left-over bytes " << extra;
  }
  std::vector<uint8_t> magic = good;
  magic[3] = 'D';
  EXPECT_TRUE(rejected(magic));
  std::vector<uint8_t> version = good;
  version[4] = 2;
  EXPECT_TRUE(rejected(version));
  // The version takes two bytes, low byte first, so 1, 1 reads as 257. This shows that the high
  // byte is checked too.
  version[4] = 1, version[5] = 1;
  EXPECT_TRUE(rejected(version));
  std::vector<uint8_t> runs_past = good;
  // Byte 6 is the tag and byte 7 the low byte of the length. The blob has 6 + 5 + 17 + 13 = 41
  // bytes, so a payload of 200 runs past its end.
  runs_past[7] = 200;  // the core's length
  EXPECT_TRUE(rejected(runs_past));
  EXPECT_TRUE(rejected(BlobBuilder{}.u32_section(TAG_BOSS_DEPTH, 3).seal().bytes)) << "no core";
  // A section whose length is near 2^32 must not wrap the end offset.
  std::vector<uint8_t> huge = good;
  // The payload starts at byte 11, and 11 + 0xffffffff wraps to 10 in 32 bits, which would look
  // like an end inside the blob.
  huge[7] = 0xff, huge[8] = 0xff, huge[9] = 0xff, huge[10] = 0xff;
  EXPECT_TRUE(rejected(huge));
}

TEST(BlobDecode, SizeLimit) {
  auto with_filler = [](size_t total) {
    BlobBuilder b;
    b.core(0, 0, 0, 0, 0);
    // Space taken by everything but the filler: the bytes so far, 5 for the filler's own head and
    // 13 for the seal. `total` must not be smaller, or the unsigned subtraction below wraps. Tag
    // 12 is skipped on reading, so size alone decides the result.
    const size_t used = b.bytes.size() + 5 + 13;
    std::vector<uint8_t> filler(total - used, 0xab);
    b.section(12, filler).seal();
    return b.bytes;
  };
  EXPECT_EQ(with_filler(kBlobMaxBytes).size(), kBlobMaxBytes);
  EXPECT_TRUE(SavedCharacter::decode(with_filler(kBlobMaxBytes)));
  EXPECT_FALSE(SavedCharacter::decode(with_filler(kBlobMaxBytes + 1)));
}

TEST(BlobDecode, CorePayloadLengthAndClamps) {
  std::vector<uint8_t> p16(16, 0);
  // One byte short of 17 rejects the whole blob, as there is no character without a core. A longer
  // core is accepted and its extra bytes are ignored.
  EXPECT_FALSE(SavedCharacter::decode(BlobBuilder{}.section(TAG_CORE, p16).seal().bytes));
  std::vector<uint8_t> p20(20, 0);
  p20[0] = 7;
  p20[17] = p20[18] = p20[19] = 0xee;
  auto c20 = SavedCharacter::decode(BlobBuilder{}.section(TAG_CORE, p20).seal().bytes);
  ASSERT_TRUE(c20);
  EXPECT_EQ(c20->xp, 7u);
  EXPECT_EQ(c20->status, 0);

  auto c = SavedCharacter::decode(
      BlobBuilder{}.core(1, 2, 3, 4'000'000'000u, 200).u32_section(TAG_BOSS_DEPTH, 4'000'000'000u).seal().bytes);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->deepest, 9999u);
  EXPECT_EQ(c->relic_boss_floor, 9999u);
  EXPECT_EQ(c->loot_filter, 4);
  // 0x80000000 is negative as a signed 32-bit number and would slip under a signed limit of 9999,
  // so the clamp has to work on unsigned values.
  auto big = SavedCharacter::decode(BlobBuilder{}.core(0, 0, 0, 0x80000000u, 0).u32_section(9, 0x80000000u).seal().bytes);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->deepest, 9999u);
  EXPECT_EQ(big->relic_boss_floor, 9999u);
}

TEST(BlobDecode, SealMarks) {
  World w = town_with_player();
  fill_character(w);
  const std::vector<uint8_t> blob = character_blob(w, 0);

  std::vector<uint8_t> gold = blob;
  // 6 header bytes, 5 for the core's head and 4 for the xp put the gold at byte 15. The altered
  // amount is still loaded; only the status tells of the change.
  gold[6 + 5 + 4] ^= 1;  // first byte of the gold: still a valid core
  auto g = SavedCharacter::decode(gold);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->status, kStatusUnsealed);
  EXPECT_EQ(g->lost, 0);
  EXPECT_EQ(g->gold, w.players[0].gold ^ 1);

  // The seal moved before the last section: no longer valid, even though its hash was right there.
  std::vector<SectionAt> s = sections_of(blob);
  const SectionAt fame = s[s.size() - 2], seal = s.back();
  std::vector<uint8_t> moved(blob.begin(), blob.begin() + fame.pos);
  moved.insert(moved.end(), blob.begin() + seal.pos, blob.end());
  moved.insert(moved.end(), blob.begin() + fame.pos, blob.begin() + seal.pos);
  auto m = SavedCharacter::decode(moved);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->status, kStatusUnsealed);

  // A longer seal payload is valid when its first 8 bytes match.
  std::vector<uint8_t> longer(blob.begin(), blob.begin() + seal.pos);
  std::vector<uint8_t> payload;
  // The hash must be taken before write_section appends the seal, since it covers only the bytes
  // in front of it.
  ByteWriter(payload).u64(seal_hash(longer));
  payload.push_back(0x55);
  write_section(longer, TAG_SEAL, payload);
  EXPECT_EQ(SavedCharacter::decode(longer)->status, 0);

  // No seal at all, or a short one.
  std::vector<uint8_t> none(blob.begin(), blob.begin() + seal.pos);
  EXPECT_EQ(SavedCharacter::decode(none)->status, kStatusUnsealed);
  std::vector<uint8_t> short_seal(blob.begin(), blob.begin() + seal.pos);
  write_section(short_seal, TAG_SEAL, std::vector<uint8_t>(7, 0));
  EXPECT_EQ(SavedCharacter::decode(short_seal)->status, kStatusUnsealed);
}

TEST(BlobDecode, ASealRightForItsPrefixButNotLastIsUnsealed) {
  World w = town_with_player();
  fill_character(w);
  const std::vector<uint8_t> blob = character_blob(w, 0);
  ASSERT_EQ(SavedCharacter::decode(blob)->status, 0);
  // One more section after the seal: the seal still hashes every byte before it, but does not end the blob.
  for (const uint8_t tag : {uint8_t{12}, uint8_t{TAG_SEAL}}) {
    // The first seal stays where it was and a 3-byte section follows it, once with an unknown tag
    // and once as a second seal too short for a hash. The contents load in both cases.
    std::vector<uint8_t> more = blob;
    write_section(more, tag, std::vector<uint8_t>(3, 0));
    auto c = SavedCharacter::decode(more);
    ASSERT_TRUE(c) << int{tag};
    EXPECT_EQ(c->status, kStatusUnsealed) << int{tag};
    EXPECT_EQ(c->lost, 0) << int{tag};
    EXPECT_EQ(c->gold, w.players[0].gold) << int{tag};
  }
}

TEST(BlobDecode, LostSectionsAndUnknownTags) {
  World w = town_with_player();
  fill_character(w);
  const std::vector<uint8_t> blob = character_blob(w, 0);
  const std::vector<uint8_t> junk{0xff, 0xff, 0xff};
  struct Case {
    uint8_t tag;
    uint8_t lost;
  };
  for (Case k : {Case{TAG_ITEMS, kLostItems}, Case{TAG_CLASS_BUILD, kLostClassBuild}, Case{TAG_GLYPHS, kLostGlyphs},
                 Case{TAG_PET, kLostPet}, Case{TAG_FAME_QUESTS, kLostFameQuests}, Case{TAG_HEIR, kLostHeir},
                 Case{TAG_BOSS_DEPTH, kLostHeir}}) {
    SCOPED_TRACE(int{k.tag});
    // The status stays 0, so the seal of the altered blob is valid and the bad payload is the only
    // damage. Heir perks and boss depth share one flag, which therefore does not tell which of the
    // two failed.
    auto c = SavedCharacter::decode(with_payload(blob, k.tag, junk));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->lost, k.lost);
    EXPECT_EQ(c->status, 0);
    EXPECT_EQ(c->gold, w.players[0].gold);
  }
  auto items = SavedCharacter::decode(with_payload(blob, TAG_ITEMS, junk));
  EXPECT_EQ(items->item_count(), 0u);
  EXPECT_EQ(items->fame, w.fame[0]);

  std::vector<uint8_t> fame_payload;
  // Fame above the cap is not clamped as the depth is; it loses the whole section. The quest list
  // after it is empty and well formed, so the cap is the only reason to fail.
  ByteWriter(fame_payload).u32(kBlobFameCap + 1);
  encode_quest_list(fame_payload, 0, QuestList{});
  auto f = SavedCharacter::decode(with_payload(blob, TAG_FAME_QUESTS, fame_payload));
  EXPECT_EQ(f->lost, kLostFameQuests);
  EXPECT_FALSE(f->fame);

  // Tag 12 is skipped whatever it holds, and so is tag 0.
  BlobBuilder b;
  b.core(5, 0, 0, 0, 0).section(12, junk).section(0, {}).section(200, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  auto u = SavedCharacter::decode(b.seal().bytes);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->lost, 0);
  EXPECT_EQ(u->status, 0);
  EXPECT_EQ(u->xp, 5u);
}

TEST(BlobDecode, LaterSectionsOfATagReplaceOrKeep) {
  std::vector<uint8_t> one, two;
  {
    ByteWriter w(one);
    // Layout of an items payload: bag count and bag items, stash count and stash items, then one
    // byte for each of eight empty equipment slots.
    w.u8(1);
    Item::make(1, 3, 0, 0).encode(w);
    w.u8(0);
    for (int g = 0; g < 8; ++g) w.u8(0);
  }
  {
    ByteWriter w(two);
    w.u8(2);
    Item::make(2, 3, 0, 0).encode(w);
    Item::make(3, 3, 0, 0).encode(w);
    w.u8(0);
    for (int g = 0; g < 8; ++g) w.u8(0);
  }
  auto replaced = SavedCharacter::decode(BlobBuilder{}.core(0, 0, 0, 5, 0).section(2, one).section(2, two).seal().bytes);
  ASSERT_TRUE(replaced);
  // The later section replaces the earlier one as a whole: 2 items, not 1 + 2 = 3.
  EXPECT_EQ(replaced->bag.size(), 2u);
  EXPECT_EQ(replaced->lost, 0);
  // A bag count of 13 is over the limit and no items follow, so the second section fails. What the
  // first one loaded stays, but the loss is still flagged.
  auto kept = SavedCharacter::decode(BlobBuilder{}.core(0, 0, 0, 5, 0).section(2, one).section(2, {13}).seal().bytes);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->bag.size(), 1u);
  EXPECT_EQ(kept->bag[0].seed, 1u);
  EXPECT_EQ(kept->lost, kLostItems);
}

TEST(BlobDecode, ItemCountsAboveTheListLimitsFailTheSection) {
  for (uint8_t bag : {12, 13}) {
    std::vector<uint8_t> p;
    ByteWriter w(p);
    w.u8(bag);
    // As many items are written as the count announces, so with 13 it is the limit that fails the
    // section and not a payload that ends too soon.
    for (int i = 0; i < bag; ++i) Item::make(static_cast<uint64_t>(i), 1, 0, 0).encode(w);
    w.u8(0);
    for (int g = 0; g < 8; ++g) w.u8(0);
    auto c = SavedCharacter::decode(BlobBuilder{}.core(0, 0, 0, 5, 0).section(2, p).seal().bytes);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->lost, bag == 12 ? 0 : kLostItems) << int{bag};
  }
  for (uint8_t stash : {60, 61}) {
    std::vector<uint8_t> p;
    ByteWriter w(p);
    w.u8(0);
    w.u8(stash);
    for (int i = 0; i < stash; ++i) Item::make(static_cast<uint64_t>(i), 1, 0, 0).encode(w);
    for (int g = 0; g < 8; ++g) w.u8(0);
    auto c = SavedCharacter::decode(BlobBuilder{}.core(0, 0, 0, 5, 0).section(2, p).seal().bytes);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->lost, stash == 60 ? 0 : kLostItems) << int{stash};
  }
}

TEST(BlobDecode, BossDepthPayloadShorterThanFourIsLost) {
  auto c = SavedCharacter::decode(BlobBuilder{}.core(0, 0, 0, 5, 0).section(9, {1, 0, 0}).seal().bytes);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->lost, kLostHeir);
  // Filling up the bytes 1, 0, 0 to a whole number would give 1, so the 0 shows that nothing is
  // taken from a short payload.
  EXPECT_EQ(c->relic_boss_floor, 0u);
}

}  // namespace
}  // namespace zun
