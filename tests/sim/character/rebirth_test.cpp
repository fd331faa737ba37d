/*
 * Checks how a retiring character's blob becomes the blob of its heir. Each case writes a blob
 * from a world or builds one by hand, names an item by location and index, packs the perk choice
 * into one integer, and then decodes the result or compares the error. The refusals are tested
 * with inputs that break several rules at once, which fixes the order of the checks: readable
 * blob, soundness, depth, item, perks. The last test closes the loop by letting an heir join a new
 * world.
 */
#include <gtest/gtest.h>

#include "sim/character/blob.hpp"
#include "sim/character/rebirth.hpp"
#include "sim/character/saved.hpp"
#include "sim/fame/fame.hpp"
#include "sim/gear/gear.hpp"
#include "sim/tick/tick.hpp"
#include "tests/sim/character/character_fixture.hpp"

namespace zun {
namespace {

using namespace testing_character;

// Packs one perk level per byte, the first perk lowest: levels(0, 0, 1) is 1 << 16 = 65536. The
// bytes are widened before the shift because a shift by 32 does not fit an int.
constexpr uint64_t levels(uint8_t a, uint8_t b = 0, uint8_t c = 0, uint8_t d = 0, uint8_t e = 0) {
  return uint64_t{a} | uint64_t{b} << 8 | uint64_t{c} << 16 | uint64_t{d} << 24 | uint64_t{e} << 32;
}

// A deep character written from a world: deepest and boss depth as given, one worn ring, a stash item.
std::vector<uint8_t> deep_blob(uint32_t deepest, uint32_t boss, HeirPerks heir = {}, uint32_t fame = 2600) {
  World w = town_with_player();
  fill_character(w);
  w.deepest[0] = deepest;
  w.relic_boss_floor[0] = boss;
  w.heirs[0] = heir;
  w.fame[0] = fame;
  return character_blob(w, 0);
}

TEST(PerkTier, ByDeepestFloor) {
  // Pairs of depth and tier on both sides of the thresholds 25, 40 and 55. Beyond 55 the tier
  // stays at 3, however deep the character went.
  for (auto [d, t] : std::array<std::array<uint32_t, 2>, 9>{
           {{0, 0}, {24, 0}, {25, 1}, {39, 1}, {40, 2}, {54, 2}, {55, 3}, {500, 3}, {9999, 3}}})
    EXPECT_EQ(perk_tier(d), t) << d;
}

TEST(Rebirth, FirstRetirement) {
  const std::vector<uint8_t> blob = deep_blob(25, 25);
  // Depth 25 is the lowest that may retire and gives tier 1, so exactly one perk level is chosen,
  // here in the third perk.
  Rebirth r = rebirth_character(blob, kItemWorn, kEquipRing, levels(0, 0, 1));
  ASSERT_TRUE(r.ok()) << int{*r.error};
  auto heir = SavedCharacter::decode(r.blob);
  ASSERT_TRUE(heir);
  EXPECT_EQ(heir->lost, 0);
  EXPECT_EQ(heir->status, 0);
  // Starting from an empty record: lineage depth 25, generation 0 + 1, points 0 + 1, and the
  // chosen level added to the third perk.
  EXPECT_EQ(heir->heir, (HeirPerks{25, 1, 1, {0, 0, 1, 0, 0}}));
  EXPECT_EQ(heir->xp, 0u);
  EXPECT_EQ(heir->gold, 0u);
  EXPECT_EQ(heir->kills, 0u);
  EXPECT_EQ(heir->deepest, 0u);
  // The loot filter is the one value of the core section checked here that passes to the heir; xp,
  // gold, kills and deepest floor start again at 0.
  EXPECT_EQ(heir->loot_filter, 2);
  EXPECT_EQ(heir->relic_boss_floor, 0u);
  EXPECT_FALSE(heir->class_build);
  EXPECT_FALSE(heir->glyph_board);
  EXPECT_TRUE(heir->bag.empty());
  EXPECT_EQ(heir->item_count(), 1u);
  // The sections the heir carries over are the retiring blob's own bytes.
  auto payload_of = [](std::span<const uint8_t> b, uint8_t tag) {
    // The copy includes the 5 header bytes, one for the tag and four for the length, so these are
    // compared along with the payload.
    for (const SectionAt& s : sections_of(b))
      if (s.tag == tag) return std::vector<uint8_t>(b.begin() + s.pos, b.begin() + s.pos + 5 + s.len);
    return std::vector<uint8_t>{};
  };
  EXPECT_EQ(payload_of(r.blob, TAG_PET), payload_of(blob, TAG_PET));
  EXPECT_EQ(payload_of(r.blob, TAG_FAME_QUESTS), payload_of(blob, TAG_FAME_QUESTS));
  std::vector<uint8_t> tags;
  for (const SectionAt& s : sections_of(r.blob)) tags.push_back(s.tag);
  // Compared as a sequence, so a section that is added, missing or moved fails the test.
  EXPECT_EQ(tags, (std::vector<uint8_t>{1, 2, 5, 7, 8, 6}));
}

TEST(Rebirth, RefusalsInCheckOrder) {
  const std::vector<uint8_t> good = deep_blob(30, 30);
  EXPECT_EQ(rebirth_character(std::vector<uint8_t>{1, 2, 3}, 0, 0, 0).error, REBIRTH_NOT_A_BLOB);
  // The boss floor has to reach 25 as well, however deep the character went. Depth 60 would also
  // call for 3 perk levels, not 1, so this shows that depth is checked before the perks.
  EXPECT_EQ(rebirth_character(deep_blob(60, 24), kItemWorn, kEquipRing, levels(1)).error, REBIRTH_SHALLOW);
  EXPECT_EQ(rebirth_character(deep_blob(24, 24), kItemWorn, kEquipRing, levels(1)).error, REBIRTH_SHALLOW);
  // A failed pet section is unsound, and that is checked before the depth.
  const uint8_t bad_pet[] = {1, 9};
  EXPECT_EQ(rebirth_character(with_payload(good, TAG_PET, bad_pet), kItemWorn, kEquipRing, levels(1)).error,
            REBIRTH_UNSOUND);
  // Depth 3, an unusable item and no perks are wrong here too, yet the damaged pet is what gets
  // reported.
  EXPECT_EQ(rebirth_character(with_payload(deep_blob(3, 0), TAG_PET, bad_pet), 0, 0, 0).error, REBIRTH_UNSOUND);
  std::vector<uint8_t> unsealed = good;
  // Offset 12 lies behind the 6-byte blob header and the first section's 5-byte header. Only a
  // payload byte changes, so the sections still parse but the seal no longer matches.
  unsealed[12] ^= 1;
  EXPECT_EQ(rebirth_character(unsealed, kItemWorn, kEquipRing, levels(1)).error, REBIRTH_UNSOUND);
  // No such item.
  auto c = SavedCharacter::decode(good);
  // An index equal to the size is the first one past the end. The same goes for slot 8 below,
  // since the worn slots are numbered 0 to 7.
  EXPECT_EQ(rebirth_character(good, kItemInBag, static_cast<uint32_t>(c->bag.size()), levels(1)).error, REBIRTH_BAD_ITEM);
  EXPECT_EQ(rebirth_character(good, kItemInStash, static_cast<uint32_t>(c->stash.size()), levels(1)).error, REBIRTH_BAD_ITEM);
  EXPECT_EQ(rebirth_character(good, kItemWorn, 8, levels(1)).error, REBIRTH_BAD_ITEM);
  EXPECT_EQ(rebirth_character(good, 7, kEquipHead, levels(1)).error, REBIRTH_BAD_ITEM) << "empty slot";
  EXPECT_TRUE(rebirth_character(good, 7, kEquipRing, levels(1)).ok()) << "any location of 2 or more is worn";
  // Both depths are 30, so this blob passes the depth check and is refused only because it has no
  // items section.
  const std::vector<uint8_t> no_items = BlobBuilder{}.core(0, 0, 0, 30, 0).u32_section(TAG_BOSS_DEPTH, 30).seal().bytes;
  EXPECT_EQ(rebirth_character(no_items, kItemInBag, 0, levels(1)).error, REBIRTH_BAD_ITEM);
  // Perk choices must add up to exactly the tier (1 here) and stay within 5 per perk.
  EXPECT_EQ(rebirth_character(good, kItemWorn, kEquipRing, 0).error, REBIRTH_BAD_PERKS);
  EXPECT_EQ(rebirth_character(good, kItemWorn, kEquipRing, levels(1, 1)).error, REBIRTH_BAD_PERKS);
  EXPECT_EQ(rebirth_character(good, kItemWorn, kEquipRing, levels(0, 0, 0, 0, 0) | uint64_t{1} << 40).error,
            REBIRTH_BAD_PERKS) << "bytes above the fifth do not count";
}

TEST(Rebirth, PerkRoomLimitsTheChoice) {
  // The levels add up to 24 of a possible 25, which leaves room for one more, in the fifth perk.
  const HeirPerks full{60, 8, 24, {5, 5, 5, 5, 4}};
  const std::vector<uint8_t> blob = deep_blob(60, 50, full);
  // The sum of 1 is right here, but the third perk would go from 5 to 6. The next choice matches
  // tier 3, but would raise the fifth perk from 4 to 7.
  EXPECT_EQ(rebirth_character(blob, kItemWorn, kEquipRing, levels(0, 0, 1)).error, REBIRTH_BAD_PERKS);
  EXPECT_EQ(rebirth_character(blob, kItemWorn, kEquipRing, levels(0, 0, 0, 0, 3)).error, REBIRTH_BAD_PERKS);
  // Depth 60 is tier 3, yet one level is accepted: the required sum is the tier or the remaining
  // room, whichever is smaller. The points still grow by the full tier, 24 + 3 = 27.
  Rebirth r = rebirth_character(blob, kItemWorn, kEquipRing, levels(0, 0, 0, 0, 1));
  ASSERT_TRUE(r.ok());
  auto heir = SavedCharacter::decode(r.blob);
  EXPECT_EQ(heir->heir, (HeirPerks{60, 9, 27, {5, 5, 5, 5, 5}}));
  // All perks at 5: the only choice is none.
  Rebirth again = rebirth_character(r.blob, 7, kEquipRing, 0);
  EXPECT_EQ(again.error, REBIRTH_SHALLOW) << "the heir starts at depth 0";
}

TEST(Rebirth, Heirloom) {
  Item it = Item::make(77, 12, kRarityRare, 0);
  Item h = make_heirloom(it);
  EXPECT_EQ(h.heir, 1);
  EXPECT_EQ(h.fav, 1);
  // An heirloom has its base pinned: forced_base becomes nonzero while base_index stays the same,
  // so the item keeps its kind from then on.
  EXPECT_EQ(h.forced_base, it.pinned().forced_base);
  EXPECT_NE(h.forced_base, 0);
  EXPECT_EQ(h.base_index(), it.base_index());
  // The heir rank goes up by one with each inheritance but stops at 8.
  it.heir = 8;
  EXPECT_EQ(make_heirloom(it).heir, 8);

  // A Legendary heirloom (wear rank 4) is worn only when the fame rank allows it: 1400 fame is rank 4.
  for (auto [fame, worn] : std::array<std::pair<uint32_t, bool>, 4>{
           {{1000, false}, {1399, false}, {1400, true}, {2500, true}}}) {
    World w = town_with_player();
    w.deepest[0] = 30;
    w.relic_boss_floor[0] = 30;
    w.fame[0] = fame;
    // The only item of the character, so index 0 of the stash names it and the heir must end up
    // with exactly one item, worn or stashed.
    w.loot.of(0).stash.push_back(Item::make(5, 20, kRarityLegendary, 0));
    Rebirth r = rebirth_character(character_blob(w, 0), kItemInStash, 0, levels(1));
    ASSERT_TRUE(r.ok());
    auto heir = SavedCharacter::decode(r.blob);
    const Item want = make_heirloom(Item::make(5, 20, kRarityLegendary, 0));
    if (worn) {
      EXPECT_EQ(heir->equipment[equip_index(want)], want) << fame;
      EXPECT_TRUE(heir->stash.empty());
    } else {
      ASSERT_EQ(heir->stash.size(), 1u);
      EXPECT_EQ(heir->stash[0], want);
    }
    EXPECT_EQ(heir->item_count(), 1u);
  }
}

TEST(Rebirth, UnknownSectionsKeepTheirPlace) {
  World w = town_with_player();
  fill_character(w);
  std::vector<uint8_t> blob = character_blob(w, 0);
  // Insert tag 12 between the pet and the boss depth, and reseal.
  std::vector<uint8_t> with12(blob.begin(), blob.begin() + kBlobHeaderBytes);
  for (const SectionAt& s : sections_of(blob)) {
    if (s.tag == TAG_SEAL) continue;
    // The copy leaves out the old seal, because its hash does not cover the section inserted here.
    with12.insert(with12.end(), blob.begin() + s.pos, blob.begin() + s.pos + 5 + s.len);
    if (s.tag == TAG_PET) write_section(with12, 12, std::vector<uint8_t>{9, 8, 7});
  }
  write_seal_section(with12, seal_hash(with12));
  Rebirth r = rebirth_character(with12, kItemWorn, kEquipRing, levels(1));
  ASSERT_TRUE(r.ok());
  std::vector<uint8_t> tags;
  for (const SectionAt& s : sections_of(r.blob)) tags.push_back(s.tag);
  EXPECT_EQ(tags, (std::vector<uint8_t>{1, 2, 5, 12, 7, 8, 6}));
}

TEST(Rebirth, AnHeirTooLargeForABlobIsRefused) {
  // Builds a sealed blob of exactly the given size: the filler takes what is left after the bytes
  // so far, its own 5-byte header and the 13 bytes of the seal section. The filler's tag is an
  // unknown one, so rebirth carries it over and the heir stays about as large.
  auto sized = [](size_t total) {
    std::vector<uint8_t> items;
    ByteWriter w(items);
    // The items payload holds a bag count of 1 and its item, a stash count of 0, and one zero byte
    // for each of the 8 empty worn slots.
    w.u8(1);
    Item::make(3, 5, 0, 0).encode(w);
    w.u8(0);
    for (int g = 0; g < 8; ++g) w.u8(0);
    BlobBuilder b;
    b.core(0, 0, 0, 30, 0).u32_section(TAG_BOSS_DEPTH, 30).section(TAG_ITEMS, items);
    std::vector<uint8_t> filler(total - b.bytes.size() - 5 - 13, 0);
    b.section(12, filler).seal();
    return b.bytes;
  };
  const std::vector<uint8_t> at_limit = sized(kBlobMaxBytes);
  ASSERT_EQ(at_limit.size(), kBlobMaxBytes);
  ASSERT_TRUE(SavedCharacter::decode(at_limit));
  // The input itself is still a valid blob. It is the heir's output that would pass the limit;
  // with 200 bytes to spare it fits.
  EXPECT_EQ(rebirth_character(at_limit, kItemInBag, 0, levels(1)).error, REBIRTH_TOO_LARGE);
  Rebirth small = rebirth_character(sized(kBlobMaxBytes - 200), kItemInBag, 0, levels(1));
  ASSERT_TRUE(small.ok());
  EXPECT_LE(small.blob.size(), kBlobMaxBytes);
  EXPECT_TRUE(SavedCharacter::decode(small.blob));
}

// A deep character of a real game retires, and its heir joins a new game with the perks and heirloom.
TEST(Rebirth, DeepCharacterIntoAnHeirThatJoins) {
  World w = town_with_player();
  fill_character(w);
  w.deepest[0] = 41;
  w.relic_boss_floor[0] = 25;
  w.heirs[0] = HeirPerks{52, 2, 3, {2, 1, 0, 0, 0}};
  // Level 33 is far above what a new heir at depth 0 could own. The heir rank ties the limit to
  // the lineage depth instead, 52 + 3 = 55, so repair leaves the heirloom alone.
  Item old = Item::make(4242, 33, kRarityLegendary, 0);
  old.forced_base = 2;
  old.heir = 2;
  old.fav = 1;
  Stash& stash = w.loot.of(0).stash;
  // The stash is rebuilt with the old heirloom first, so that index 0 names it in the rebirth
  // call.
  Stash front;
  front.push_back(old);
  for (const Item& it : stash) front.push_back(it);
  stash = front;
  const std::vector<uint8_t> blob = character_blob(w, 0);
  // Depth 41 is tier 2, so two levels are chosen, one in the first perk and one in the fifth. Boss
  // floor 25 is just enough.
  Rebirth r = rebirth_character(blob, kItemInStash, 0, levels(1, 0, 0, 0, 1));
  ASSERT_TRUE(r.ok()) << int{*r.error};

  World next = create(small_config(9));
  set_pending_character(next, 0, r.blob);
  TickInput in;
  in.presence = 1;
  in.saved_characters = 1;
  step(next, in);
  // The lineage keeps the larger of 52 and 41. Generation goes from 2 to 3, points from 3 to 3 + 2
  // = 5, and the two chosen levels are added to {2, 1, 0, 0, 0}.
  EXPECT_EQ(next.heirs[0], (HeirPerks{52, 3, 5, {3, 1, 0, 0, 1}}));
  EXPECT_EQ(next.players[0].xp, 0u);
  EXPECT_EQ(next.deepest[0], 0u);
  EXPECT_EQ(next.fame[0], 2600u);
  const Item heirloom = make_heirloom(old);
  EXPECT_EQ(heirloom.heir, 3);
  EXPECT_EQ(next.loot.of(0).equipment[equip_index(heirloom)], heirloom) << "fame 2600 may wear a Legendary";
  EXPECT_EQ(next.players[0].hp, next.players[0].max_hp);
}

}  // namespace
}  // namespace zun
