/*
 * Checks the rules that repair enforces on a decoded character. Most tests start from a character
 * that is in rule, break one thing, and compare the returned bits and the changed fields with a
 * table of cases. The bits tell which group was corrected: heir record, items, skills or
 * attributes. Cases that sit exactly on a limit expect 0 and no change, which guards against
 * repair touching honest characters. The tests at the end cover the item list and count, and
 * loading as decoding followed by repair.
 */
#include <gtest/gtest.h>

#include "sim/character/blob.hpp"
#include "sim/character/saved.hpp"
#include "sim/fame/fame.hpp"
#include "sim/gear/gear.hpp"
#include "tests/sim/character/character_fixture.hpp"

namespace zun {
namespace {

using namespace testing_character;

// A character in rule, with its fame present so the fallback does not act.
SavedCharacter sound() {
  // Deepest floor 10 allows item levels up to 13, which the small items below stay under. Fame is
  // set to 0 rather than left empty, because an empty fame would be filled in by repair.
  SavedCharacter c;
  c.deepest = 10;
  c.fame = 0;
  return c;
}

Item item(uint64_t seed, uint16_t level, uint8_t rarity = 0, uint8_t heir = 0) {
  Item it = Item::make(seed, level, rarity, 0);
  it.heir = heir;
  return it;
}

TEST(Repair, NormalGameCharacterNeedsNothing) {
  World w = town_with_player();
  fill_character(w);
  // Uses decode and not load, since load would already have repaired the character and hidden any
  // change.
  auto c = SavedCharacter::decode(character_blob(w, 0));
  ASSERT_TRUE(c);
  const SavedCharacter before = *c;
  EXPECT_EQ(c->repair(), 0);
  EXPECT_EQ(*c, before);
}

// Points are first lowered to 3 per generation, then the levels are checked against the lowered
// value. Levels that break a rule are cleared as a whole, not trimmed.
TEST(Repair, HeirRecord) {
  struct Case {
    uint16_t generation, points;
    std::array<uint8_t, 5> levels;
    uint16_t want_points;
    std::array<uint8_t, 5> want_levels;
    uint8_t bits;
  };
  // In the first row generation 2 allows 6 points, so 10 becomes 6 and the levels, which sum to 6,
  // stay. In the last row 3 x 65535 = 196605 does not fit 16 bits, so the limit is 65535.
  const Case cases[] = {
      {2, 10, {2, 2, 2, 0, 0}, 6, {2, 2, 2, 0, 0}, kRepairHeir},  // points lowered, levels still fit
      {2, 10, {3, 2, 2, 0, 0}, 6, {0, 0, 0, 0, 0}, kRepairHeir},  // sum 7 > 6
      {4, 12, {6, 0, 0, 0, 0}, 12, {0, 0, 0, 0, 0}, kRepairHeir}, // a level above 5, sum fits
      {0, 0, {0, 1, 0, 0, 0}, 0, {0, 0, 0, 0, 0}, kRepairHeir},   // generation 0
      {0, 3, {0, 0, 0, 0, 0}, 0, {0, 0, 0, 0, 0}, kRepairHeir},   // only the points
      {3, 9, {5, 4, 0, 0, 0}, 9, {5, 4, 0, 0, 0}, 0},             // in rule
      {65535, 65535, {5, 5, 5, 5, 5}, 65535, {5, 5, 5, 5, 5}, 0}, // 3 x generation saturates
  };
  for (const Case& k : cases) {
    SavedCharacter c = sound();
    c.heir.generation = k.generation;
    c.heir.perk_points = k.points;
    c.heir.levels = k.levels;
    EXPECT_EQ(c.repair(), k.bits) << k.generation << " " << k.points;
    EXPECT_EQ(c.heir.perk_points, k.want_points);
    EXPECT_EQ(c.heir.levels, k.want_levels);
  }
}

TEST(Repair, BossDepthAboveTheDeepestFloor) {
  // A boss floor above the deepest floor is reset to 0, not lowered to the deepest floor; equal
  // values are in rule.
  for (auto [boss, deepest, want, bits] : std::array<std::array<uint32_t, 4>, 3>{
           {{40, 30, 0, kRepairHeir}, {30, 30, 30, 0}, {0, 0, 0, 0}}}) {
    SavedCharacter c = sound();
    c.deepest = deepest;
    c.relic_boss_floor = boss;
    EXPECT_EQ(c.repair(), bits);
    EXPECT_EQ(c.relic_boss_floor, want);
  }
}

TEST(Repair, AtMostOneHeirloom) {
  struct Case {
    uint16_t generation;
    uint8_t worn_rank, bag_rank;
    uint8_t want_worn, want_bag;
    uint8_t bits;
  };
  // A rank may not exceed the generation, and only the first ranked item may keep its rank. In the
  // third case rank 3 is above generation 2, so the ring loses it, but it still uses up the single
  // place and the bag item loses its rank as well.
  for (const Case& k : {Case{3, 1, 1, 1, 0, kRepairHeir}, Case{0, 1, 1, 0, 0, kRepairHeir},
                        Case{2, 3, 1, 0, 0, kRepairHeir},  // the first loses its rank, the later one too
                        Case{8, 8, 0, 8, 0, 0}, Case{20, 0, 8, 0, 8, 0}}) {
    SavedCharacter c = sound();
    c.heir.generation = k.generation;
    c.equipment[kEquipRing] = item(1, 5, 0, k.worn_rank);
    c.bag.push_back(item(2, 5, 0, k.bag_rank));
    c.stash.push_back(item(3, 5));
    EXPECT_EQ(c.repair(), k.bits) << k.generation;
    EXPECT_EQ(c.equipment[kEquipRing]->heir, k.want_worn);
    EXPECT_EQ(c.bag[0].heir, k.want_bag);
  }
  // The walk goes worn slots, then the stash, then the bag.
  SavedCharacter c = sound();
  // Both ranks fit generation 5, so only the order decides. The bag item was added first but is
  // visited last, and so it loses its rank.
  c.heir.generation = 5;
  c.bag.push_back(item(2, 5, 0, 1));
  c.stash.push_back(item(3, 5, 0, 2));
  c.repair();
  EXPECT_EQ(c.stash[0].heir, 2);
  EXPECT_EQ(c.bag[0].heir, 0);
}

TEST(Repair, FameFallbackWhenNoneWasRead) {
  SavedCharacter c = sound();
  c.fame.reset();
  c.deepest = 3;
  // Filling in a missing fame sets no repair bit. Floor f counts 5 + f, so three floors give 6 + 7
  // + 8.
  EXPECT_EQ(c.repair(), 0);
  EXPECT_EQ(c.fame, 21u);  // 6 + 7 + 8
  SavedCharacter elite = sound();
  elite.fame.reset();
  elite.deepest = 3;
  // The item is only stashed, not worn. Owning an Elite is enough to raise the fallback from 21 to
  // 300, the fame needed to wear it.
  elite.stash.push_back(item(9, 4, kRarityElite));
  elite.repair();
  EXPECT_EQ(elite.fame, 300u);  // the threshold of wear rank 2
  SavedCharacter none = sound();
  none.fame.reset();
  none.deepest = 0;
  none.repair();
  EXPECT_EQ(none.fame, 0u);
  SavedCharacter deep = sound();
  deep.fame.reset();
  deep.deepest = 9999;  // counted up to floor 999 only
  deep.repair();
  // The amount per floor stops growing at floor 200. Floors 1 to 200 give 20100 + 1000 = 21100 and
  // the other 799 floors give 205 each, 163795, so the total is 184895.
  EXPECT_EQ(deep.fame, 200u * 201 / 2 + 5 * 200 + 799 * 205);
  EXPECT_LE(*deep.fame, kBlobFameCap);
  SavedCharacter kept = sound();
  kept.fame = 5;
  kept.deepest = 30;
  kept.repair();
  EXPECT_EQ(kept.fame, 5u) << "a read fame is never replaced";
}

TEST(Repair, ItemLevels) {
  constexpr uint8_t kHelm = 13;  // a base whose minimum level is 20
  ASSERT_EQ(kItemBaseTable[kHelm].min_level, 20);
  Item helm23 = item(5, 23), helm24 = item(5, 24);
  // A forced base is stored as the table index plus one, since 0 means that no base is forced.
  helm23.forced_base = helm24.forced_base = kHelm + 1;
  struct Case {
    const char* name;
    Item it;
    uint32_t lineage;
    bool kept;
  };
  // The limit is the largest of the depth, the minimum level of the base and, for an item with an
  // heir rank, the lineage depth, plus 3. That gives 13, 23 and 40 for these rows. Without an heir
  // rank the lineage does not count.
  const Case cases[] = {
      {"level 13 at depth 10", item(1, 13), 0, true},
      {"level 14 at depth 10", item(1, 14), 0, false},
      {"base minimum 20, level 23", helm23, 0, true},
      {"base minimum 20, level 24", helm24, 0, false},
      {"heirloom 40 with lineage 37", item(2, 40, 0, 1), 37, true},
      {"heirloom 41 with lineage 37", item(2, 41, 0, 1), 37, false},
      {"no heir rank, lineage 37", item(2, 40), 37, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (uint8_t where = 0; where < 3; ++where) {
      SavedCharacter c = sound();
      c.heir = HeirPerks{k.lineage, 1, 0, {}};
      // The tested item goes into the bag between two low-level items, so a removal that disturbed
      // the order would show up at the ends.
      c.bag.push_back(item(7, 1));
      if (where == 0) c.bag.push_back(k.it);
      if (where == 1) c.stash.push_back(k.it);
      if (where == 2) c.equipment[equip_index(k.it)] = k.it;
      c.bag.push_back(item(8, 2));
      EXPECT_EQ(c.repair(), k.kept ? 0 : kRepairItems);
      EXPECT_EQ(c.item_count(), k.kept ? 3u : 2u);
      EXPECT_EQ(c.bag[0].seed, 7u) << "order kept";
      EXPECT_EQ(c.bag[c.bag.size() - 1].seed, 8u);
    }
  }
  EXPECT_EQ(allowed_item_level(sound(), 0, 0), 13u);
  SavedCharacter deep = sound();
  deep.deepest = 5000;
  // Depth counts only up to 999, which gives 999 + 3 = 1002. With 65535 the result stops at 65535
  // rather than going on to 65538.
  EXPECT_EQ(allowed_item_level(deep, 0, 0), 1002u);
  EXPECT_EQ(allowed_item_level(deep, 0, 65535), 65535u);
}

TEST(Repair, WornItemsAboveTheFameRank) {
  struct Case {
    const char* name;
    uint32_t fame;
    uint8_t rarity;
    size_t stash_fill, bag_fill;
    int where;  // 0 stays worn, 1 end of the stash, 2 end of the bag
  };
  // Wearing a Legendary takes rank 4 and an Elite rank 2, while a relic can be worn at rank 0. An
  // item above the rank moves to the end of the stash, or of the bag if the stash is full. 60
  // items fill the stash and 12 the bag; with both full the item stays worn and no bit is set,
  // because nothing changed.
  const Case cases[] = {
      {"Legendary at rank 5", 3000, kRarityLegendary, 0, 0, 0},
      {"Legendary at rank 3", 1000, kRarityLegendary, 2, 0, 1},
      {"Elite at rank 1", 100, kRarityElite, 0, 0, 1},
      {"Elite at rank 2", 300, kRarityElite, 0, 0, 0},
      {"relic at rank 0", 0, kRarityRelic, 0, 0, 0},
      {"full stash", 1000, kRarityLegendary, 60, 3, 2},
      {"full stash and bag", 1000, kRarityLegendary, 60, 12, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SavedCharacter c = sound();
    c.fame = k.fame;
    for (size_t i = 0; i < k.stash_fill; ++i) c.stash.push_back(item(100 + i, 3));
    for (size_t i = 0; i < k.bag_fill; ++i) c.bag.push_back(item(200 + i, 3));
    const Item worn = item(42, 8, k.rarity);
    const uint8_t slot = equip_index(worn);
    c.equipment[slot] = worn;
    const uint32_t count = c.item_count();
    EXPECT_EQ(c.repair(), k.where == 0 ? 0 : kRepairItems);
    EXPECT_EQ(c.item_count(), count) << "no item is lost";
    EXPECT_LE(c.stash.size(), kStashCap);
    EXPECT_LE(c.bag.size(), kBagCap);
    EXPECT_EQ(c.equipment[slot].has_value(), k.where == 0);
    if (k.where == 1) { EXPECT_EQ(c.stash[c.stash.size() - 1], worn); }
    if (k.where == 2) { EXPECT_EQ(c.bag[c.bag.size() - 1], worn); }
  }
}

TEST(Repair, SkillPointsAndAttributes) {
  struct Case {
    uint32_t floors;
    uint16_t earned;
    std::array<uint8_t, 3> ranks;  // ranks of skills 0, 1, 4
    uint16_t want_earned;
    bool reset;
    uint8_t bits;
  };
  // Points are capped at floors / 5 + 2 in whole numbers. If the ranks then cost more than the
  // points left, they are all reset. In the first row the cap is 2 + 2 = 4 and 5 are spent; in the
  // second the 4 spent still fit.
  const Case cases[] = {
      {12, 9, {2, 2, 1}, 4, true, kRepairSkills},   // cap 12 / 5 + 2 = 4; spent 5
      {12, 9, {2, 1, 1}, 4, false, kRepairSkills},  // spent 4 fits the lowered points
      {12, 3, {2, 2, 0}, 3, true, kRepairSkills},   // within the cap but more spent than earned
      {12, 4, {2, 2, 0}, 4, false, 0},
      {0, 2, {1, 1, 0}, 2, false, 0},
      {0xffffffffu, 65535, {0, 0, 0}, 65535, false, 0},  // the cap saturates
  };
  for (const Case& k : cases) {
    SavedCharacter c = sound();
    ClassBuild b;
    b.floors = k.floors;
    b.earned = k.earned;
    b.ranks[0] = k.ranks[0];
    b.ranks[1] = k.ranks[1];
    b.ranks[4] = k.ranks[2];
    c.class_build = b;
    EXPECT_EQ(c.repair(), k.bits) << k.floors << " " << k.earned;
    EXPECT_EQ(c.class_build->earned, k.want_earned);
    // The copy b still holds the ranks from before the repair. Its second condition covers the row
    // that had nothing spent to begin with.
    EXPECT_EQ(c.class_build->spent_points() == 0, k.reset || b.spent_points() == 0);
  }
  SavedCharacter a = sound();
  a.class_build = ClassBuild{};
  // One attribute point is spent by a character without xp, which is more than it has, so the
  // spent points are cleared.
  a.class_build->attrs = {1, 0, 0, 0};
  a.class_build->attr_bonus = {3, 0, 0, 0};
  EXPECT_EQ(a.repair(), kRepairAttributes);
  EXPECT_EQ(a.class_build->attrs, (std::array<uint8_t, 4>{}));
  EXPECT_EQ(a.class_build->attr_bonus[0], 3) << "bonuses stay";
  SavedCharacter none = sound();
  // Repair leaves a missing class build missing instead of creating an empty one.
  EXPECT_EQ(none.repair(), 0);
  EXPECT_FALSE(none.class_build);
}

TEST(Repair, GlyphBoardPointingNowhere) {
  SavedCharacter c = sound();
  GlyphBoard g;
  g.bag = {Glyph::make(1, GLYPH_STAT)};
  // The first glyph on cell 31 stays and the second on the same cell is dropped, as is the one on
  // the core cell. The glyph on cell 49 is in rule and moves up to index 1.
  g.placed = {PlacedGlyph{Glyph::make(2, GLYPH_STAT), 31, 0}, PlacedGlyph{Glyph::make(3, GLYPH_GEM), 31, 1},
              PlacedGlyph{Glyph::make(4, GLYPH_STAT), kBoardCore, 0}, PlacedGlyph{Glyph::make(5, GLYPH_STAT), 49, 2}};
  // The bag holds a single glyph, so selection 5 points past its end. Of the keys only 31 names a
  // cell with a placed glyph; 81 and 200 are cleared.
  g.selected = 5;
  g.keys = {31, 81, 200, kNoGlyph};
  c.glyph_board = g;
  EXPECT_EQ(c.repair(), kRepairSkills);
  ASSERT_EQ(c.glyph_board->placed.size(), 2u);
  EXPECT_EQ(c.glyph_board->placed[0].glyph, Glyph::make(2, GLYPH_STAT));
  EXPECT_EQ(c.glyph_board->placed[1].cell, 49);
  EXPECT_EQ(c.glyph_board->selected, kNoGlyph);
  EXPECT_EQ(c.glyph_board->keys, (std::array<uint8_t, 4>{31, kNoGlyph, kNoGlyph, kNoGlyph}));
  EXPECT_EQ(c.repair(), 0);
}

TEST(Repair, NeverSetsTheStatusBitNorTouchesTheMarks) {
  SavedCharacter c = sound();
  c.lost = 0x3f;
  c.status = kStatusUnsealed;
  // From here on each group is broken once or more: 9 points at generation 0, boss floor 99 above
  // 10, item level 200 above 13, 900 skill points where 2 are allowed, and 9 attribute points.
  c.heir.perk_points = 9;
  c.relic_boss_floor = 99;
  c.bag.push_back(item(1, 200));
  c.class_build = ClassBuild{};
  c.class_build->earned = 900;
  c.class_build->attrs = {0, 0, 0, 9};
  const uint8_t bits = c.repair();
  EXPECT_EQ(bits, kRepairItems | kRepairSkills | kRepairAttributes | kRepairHeir);
  EXPECT_EQ(bits & kStatusUnsealed, 0);
  // What decoding noted down about the blob has to survive the repair, so that a caller can still
  // see it.
  EXPECT_EQ(c.lost, 0x3f);
  EXPECT_EQ(c.status, kStatusUnsealed);
}

TEST(SavedCharacterQueries, ItemListOrderAndCount) {
  SavedCharacter c;
  c.equipment[0] = item(1, 1);
  // The gap is deliberate: a worn item is listed with its slot number, here 3, and not with its
  // position among the worn items.
  c.equipment[3] = item(2, 1);
  c.stash.push_back(item(3, 1));
  c.stash.push_back(item(4, 1));
  c.bag.push_back(item(5, 1));
  const std::vector<SavedItem> list = c.item_list();
  ASSERT_EQ(list.size(), 5u);
  // Pairs of location and index, with 2 for worn, 1 for the stash and 0 for the bag. The seeds
  // were given out in this same order, so entry i carries seed i + 1.
  const std::array<std::pair<uint8_t, uint8_t>, 5> want{{{2, 0}, {2, 3}, {1, 0}, {1, 1}, {0, 0}}};
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].location, want[i].first);
    EXPECT_EQ(list[i].index, want[i].second);
    EXPECT_EQ(list[i].item.seed, i + 1);
  }
  EXPECT_EQ(c.item_count(), 5u);
}

TEST(SavedCharacterQueries, LoadIsDecodeThenRepair) {
  // Boss floor 31 above depth 30 and the absent fame section both need repair, so the reset floor
  // and the filled-in fame prove that it ran.
  const std::vector<uint8_t> blob = BlobBuilder{}.core(1, 2, 3, 30, 0).u32_section(TAG_BOSS_DEPTH, 31).seal().bytes;
  auto c = SavedCharacter::load(blob);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->relic_boss_floor, 0u);
  EXPECT_TRUE(c->fame);
  EXPECT_FALSE(SavedCharacter::load(std::vector<uint8_t>{'Z', 'U', 'N', 'C', 1, 0}));
}

}  // namespace
}  // namespace zun
