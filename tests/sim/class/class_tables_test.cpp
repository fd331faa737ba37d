/*
 * Cross-checks the constant skill, school, class and rune tables, then the filters and list
 * builders that read them. The first two tests walk whole tables, so a row that disagrees with its
 * school list or its bit masks fails under its own name or id. Later tests compare chosen rows and
 * results with literals, which have to change along with the table data. The last test pulls the
 * same kind of lists through a stateful sequence, where the order of the next() calls matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/class/class_build.hpp"
#include "sim/class/skill_lists.hpp"
#include "sim/class/skill_tree.hpp"

namespace zun {
namespace {

TEST(ClassTables, EverySkillSitsInItsSchoolListExactlyOnce) {
  std::array<int, kSkillCount> seen{};
  for (uint8_t school = 0; school < kSchoolCount; ++school) {
    const SchoolRow& row = kSchools[school];
    for (uint8_t i = 0; i < row.skill_count; ++i) {
      const uint8_t s = row.skills[i];
      // Stops the test at once, because s indexes both kSkills and seen just below.
      ASSERT_LT(s, kSkillCount);
      EXPECT_EQ(kSkills[s].school, school) << kSkills[s].name;
      ++seen[s];
    }
    // Class ids start at 1, and a school's place in its class is its id modulo 3: school 4 must be
    // entry 1.
    EXPECT_EQ(kClasses[row.class_id - 1].schools[school % 3], school);
  }
  // A count of 0 is a skill missing from the lists, 2 a skill listed twice.
  for (int s = 0; s < kSkillCount; ++s) EXPECT_EQ(seen[s], 1) << s;
}

TEST(ClassTables, KindsAgreeWithTheMasks) {
  int actives = 0;
  for (uint32_t s = 0; s < kSkillCount; ++s) {
    const SkillRow& row = kSkills[s];
    EXPECT_EQ(row.kind == SkillKind::Active, is_active(s)) << row.name;
    EXPECT_EQ(row.kind == SkillKind::Keystone, is_keystone(s)) << row.name;
    EXPECT_EQ(row.tier == 2, is_keystone(s)) << row.name;
    EXPECT_EQ(row.cost != 0, is_active(s)) << row.name;
    EXPECT_EQ(row.element != kNoElement, ((kElementMask >> s) & 1) != 0) << row.name;
    actives += is_active(s);
    const RuneRow* rune = rune_row(s);
    EXPECT_EQ(rune != nullptr, is_active(s)) << row.name;
    // Passives and keystones have no rune row, and the EXPECT above does not stop the test, so the
    // pointer is checked before use.
    if (rune) {
      EXPECT_EQ(rune->skill, s);
    }
  }
  EXPECT_EQ(actives, kActiveCount);
  EXPECT_EQ(kStarterMask, skill_bits({0, 4, 8, 12, 16, 20, 24, 25, 26, 32, 36}));
  EXPECT_EQ(rune_row(51), nullptr);
}

struct SkillCase {
  uint8_t id;
  std::string_view name;
  // Cooldowns need 16 bits: 330 and 600 below would not fit in a byte.
  uint8_t cost;
  uint16_t cooldown;
  uint8_t element;
  uint8_t class_id;
};

TEST(ClassTables, SkillRowsSpotChecked) {
  const SkillCase cases[] = {
      {kWhirlwind, "Whirlwind", 30, 150, elem::Blood, 1},
      {kBladeTrap, "Blade Trap", 30, 60, elem::Blood, 2},
      {kEnvenom, "Envenom", 0, 0, elem::Venom, 2},
      {kArc, "Arc", 7, 12, elem::Storm, 3},
      {kThunderstorm, "Thunderstorm", 40, 330, elem::Storm, 3},
      {kThorns, "Thorns", 0, 0, elem::Life, 3},
      {kSummonWraiths, "Summon Wraiths", 45, 600, elem::Bone, 3},
      {kHardenedBones, "Hardened Bones", 0, 0, kNoElement, 3},
      {kLich, "Lich", 0, 0, kNoElement, 3},
  };
  for (const SkillCase& c : cases) {
    const SkillRow& row = kSkills[c.id];
    EXPECT_EQ(row.name, c.name);
    EXPECT_EQ(row.cost, c.cost) << c.name;
    EXPECT_EQ(row.cooldown, c.cooldown) << c.name;
    EXPECT_EQ(row.element, c.element) << c.name;
    EXPECT_EQ(class_of_skill(c.id), c.class_id) << c.name;
  }
  EXPECT_EQ(kSkills[kFireBolt].colour, 0xFF7A2Au);
  EXPECT_EQ(kSkills[kEntangle].colour, kNoColour);
  // 21 is a position in kRunes, not a skill id; skill 21 is no active and so has no rune row.
  EXPECT_EQ(kRunes[21].form2, "Banshee");
  EXPECT_EQ(kGems[kGemThrift].text, "Costs 25% less Focus");
  EXPECT_EQ(kAttributes[kArcana].long_label, "+{}% skill power, +{}% regen");
}

TEST(ClassTables, IdFiltersAndElementMask) {
  EXPECT_EQ(as_active(kFireBolt), kFireBolt);
  EXPECT_EQ(as_active(kAttunement), kNoSkillId);
  EXPECT_EQ(as_passive(kAttunement), kAttunement);
  EXPECT_EQ(as_passive(kRedMist), kNoSkillId);
  EXPECT_EQ(as_keystone(kRedMist), kRedMist);
  EXPECT_EQ(as_keystone(51), kNoSkillId);
  EXPECT_EQ(as_passive(200), kNoSkillId);
  // Fire Bolt (Fire), Envenom (Venom), a passive without element, none and an out-of-table id.
  const std::array<uint8_t, 5> ids = {kFireBolt, kEnvenom, kFrenzy, 255, 60};
  // Bits stand for elements, not skills; ids without an element or outside the table add nothing.
  EXPECT_EQ(skill_group_mask(ids), (1u << elem::Fire) | (1u << elem::Venom));
}

TEST(SkillLists, KeepInputOrderAndFilter) {
  const std::vector<uint8_t> ids = {30, 60, 24, 1, 255, 25, 36};
  // 60 and 255 drop out here as outside the table, while the exclusion below keeps 60, since it
  // removes just the ids it is given.
  EXPECT_EQ(skill_indices_of_ids(ids), (std::vector<uint8_t>{30, 24, 1, 25, 36}));
  EXPECT_EQ(skill_ids_excluding(ids, {24, 25, 255, 0}), (std::vector<uint8_t>{30, 60, 1, 36}));
  EXPECT_EQ(skill_ids_in_both_masks(ids), (std::vector<uint8_t>{24, 25, 36}));

  const std::vector<uint8_t> lead = {38, 39};
  const std::vector<uint8_t> necro = {kNecromancer};
  // The leading list is filtered too: 38 stays and the passive 39 goes. Duplicates are kept, so 38
  // comes again from the school.
  EXPECT_EQ(class_valid_skill_ids(lead, necro), (std::vector<uint8_t>{38, 36, 38}));
  EXPECT_EQ(class_other_skill_ids(necro), (std::vector<uint8_t>{37, 40, 39, 41}));
  const std::vector<uint8_t> two = {kDruid, kBerserker};
  // Results follow the order of the schools passed in, not the ids: Druid's 49 precedes
  // Berserker's 42.
  EXPECT_EQ(class_high_skill_ids(two), (std::vector<uint8_t>{49, 42}));
  EXPECT_EQ(class_valid_skill_ids({}, two), (std::vector<uint8_t>{32, 34, 0, 2}));
}

TEST(SkillLists, LazySequencesYieldTheListsOneAtATime) {
  const std::vector<uint8_t> lead = {38, 39};
  const std::vector<uint8_t> two = {kDruid, kBerserker};
  ClassSkillSeq seq = class_valid_skill_seq(lead, two);
  EXPECT_EQ(seq.next(), 38);  // the leading list first, then school by school
  EXPECT_EQ(seq.next(), 32);
  // Skill id 0 is a real entry in this list, so the loop must end on an empty result, not on a
  // zero id.
  std::vector<uint8_t> rest;
  while (auto s = seq.next()) rest.push_back(*s);
  EXPECT_EQ(rest, (std::vector<uint8_t>{34, 0, 2}));
  EXPECT_FALSE(seq.next());  // stays exhausted
  ClassSkillSeq high = class_high_skill_seq(two);
  EXPECT_EQ(high.next(), 49);
  EXPECT_EQ(high.next(), 42);
  EXPECT_FALSE(high.next());
  // With no schools the first call already finds nothing.
  EXPECT_FALSE(class_other_skill_seq({}).next());
}

}  // namespace
}  // namespace zun
