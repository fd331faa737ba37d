#include <gtest/gtest.h>

#include <set>

#include "sim/boons/boon_table.hpp"
#include "sim/class/class_build.hpp"
#include "sim/class/skill_tree.hpp"
#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"

namespace zun {
namespace {

TEST(ClassBuild, FreshBuild) {
  const ClassBuild b = ClassBuild::fresh();
  EXPECT_EQ(b.earned, 2);
  EXPECT_EQ(b.points_free(), 2);
  EXPECT_EQ(b.keystone(), kNoSkillId);
  for (uint32_t s = 0; s < kSkillCount; ++s) EXPECT_EQ(b.effective_rank(s), 0) << s;
  EXPECT_EQ(b.rune_pack(), u128{0});
  EXPECT_EQ(b.keystone_weapon_pct(), 0);
}

struct EffCase {
  uint8_t skill;
  uint8_t rank, bonus;
  std::array<uint8_t, 3> class_bonus;
  uint8_t want;
};

TEST(ClassBuild, EffectiveRank) {
  const EffCase cases[] = {
      {kFrenzy, 0, 0, {3, 3, 3}, 0},        // no base nor bonus: the class bonus does not count
      {kFrenzy, 0, 2, {3, 0, 0}, 5},        // a board rank alone counts, with the Warrior bonus
      {kFrenzy, 2, 0, {0, 4, 4}, 2},        // other classes' bonus does not apply
      {kEvasion, 1, 1, {9, 2, 9}, 4},       // Rogue bonus
      {kHardenedBones, 3, 0, {0, 0, 1}, 4}, // Wizard bonus
      {kRedMist, 1, 0, {5, 5, 5}, 1},       // a keystone is always rank 1
      {kLich, 0, 7, {0, 0, 5}, 1},
      {kFireBolt, 200, 100, {0, 0, 0}, 255},  // base + bonus saturate
      {kFireBolt, 250, 0, {0, 0, 10}, 255},   // and so does the class bonus
  };
  for (const EffCase& c : cases) {
    ClassBuild b;
    b.ranks[c.skill] = c.rank;
    b.bonus_ranks[c.skill] = c.bonus;
    b.class_bonus = c.class_bonus;
    EXPECT_EQ(b.effective_rank(c.skill), c.want) << kSkills[c.skill].name;
    EXPECT_EQ(b.has_rank(c.skill), c.rank + c.bonus > 0);
  }
}

TEST(ClassBuild, KeystoneIsTheLowestRankedAndSetsTheWeaponFactor) {
  ClassBuild b;
  b.bonus_ranks[kLich] = 1;
  EXPECT_EQ(b.keystone(), kLich);
  EXPECT_EQ(b.keystone_weapon_pct(), -50);
  b.ranks[kMinefield] = 1;
  EXPECT_EQ(b.keystone(), kMinefield);
  EXPECT_EQ(b.keystone_weapon_pct(), -40);
  b.ranks[kJuggernaut] = 1;
  EXPECT_EQ(b.keystone_weapon_pct(), 40);
  b.bonus_ranks[kRedMist] = 1;
  EXPECT_EQ(b.keystone(), kRedMist);
  EXPECT_EQ(b.keystone_weapon_pct(), 0);
}

TEST(ClassBuild, PointsAndSchoolSums) {
  ClassBuild b;
  b.ranks[kVenomFan] = 5;
  b.ranks[kToxicity] = 3;
  b.ranks[kPandemic] = 1;
  b.ranks[kFireBolt] = 2;
  EXPECT_EQ(b.spent_points(), 11);
  EXPECT_EQ(b.points_free(), 0);  // more spent than earned: 0, not a wrap
  b.earned = 20;
  EXPECT_EQ(b.points_free(), 9);
  EXPECT_EQ(b.school_points(kPoisoner), 9);
  EXPECT_EQ(b.school_points(kElementalist), 2);
  for (uint8_t s : {kBloodlust, kWhirlwind, kBloodrage, kFrenzy, kRedMist}) b.ranks[s] = 60;
  EXPECT_EQ(b.school_points(kBerserker), 300 % 256);  // wraps
}

TEST(SkillTree, RankingRules) {
  ClassBuild b;  // 2 free points, no class
  EXPECT_TRUE(can_rank_skill(b, 0, kFireBolt));   // first-tier active
  EXPECT_FALSE(can_rank_skill(b, 0, kMeteor));    // second tier
  EXPECT_FALSE(can_rank_skill(b, 0, kAttunement));
  EXPECT_FALSE(can_rank_skill(b, 0, kArchmage));
  EXPECT_FALSE(can_rank_skill(b, 0, 51));
  EXPECT_FALSE(can_rank_skill(b, 4, kMeteor));    // a class outside 1..3 is no class
  EXPECT_TRUE(can_rank_skill(b, 4, kFireBolt));
  // With a class only learned skills can be ranked.
  EXPECT_FALSE(can_rank_skill(b, 3, kFireBolt));
  b.learned |= uint64_t{1} << kMeteor;
  EXPECT_TRUE(can_rank_skill(b, 3, kMeteor));
  // Capped at 5; no points left.
  b.ranks[kMeteor] = 5;
  b.earned = 10;
  EXPECT_FALSE(can_rank_skill(b, 3, kMeteor));
  b.ranks[kMeteor] = 4;
  b.earned = 4;
  EXPECT_FALSE(can_rank_skill(b, 3, kMeteor));
  // A keystone or passive is never rankable, even learned-looking bits.
  b.learned = ~uint64_t{0};
  b.earned = 100;
  EXPECT_FALSE(can_rank_skill(b, 1, kRedMist));
  EXPECT_FALSE(can_rank_skill(b, 1, kFrenzy));
  EXPECT_TRUE(b.can_rank(kWhirlwind));
  EXPECT_FALSE(b.can_rank(kRedMist));
}

TEST(SkillTree, LearnOnlyNewActives) {
  ClassBuild b;
  EXPECT_TRUE(learn_into(b, kArc));
  EXPECT_EQ(b.learned, uint64_t{1} << kArc);
  EXPECT_FALSE(learn_into(b, kArc));
  EXPECT_FALSE(learn_into(b, kAttunement));
  EXPECT_FALSE(learn_into(b, 51));
  EXPECT_EQ(b.learned, uint64_t{1} << kArc);
}

TEST(SkillTree, GemGlyphCarriesSeedTierAndSkill) {
  const uint64_t g = skill_gem_glyph(77, 3, kMeteor);
  Rng rng{fold(fold(keyed(77, purpose_tag("skill gem glyph")), 3), kMeteor)};
  EXPECT_EQ(g & 0xFFFFFFFFull, rng.next_u64() & 0xFFFFFFFFull);
  EXPECT_EQ((g >> 32) & 0xFF, 4u);
  EXPECT_EQ((g >> 40) & 0xFF, uint64_t{kMeteor});
  EXPECT_EQ(g >> 48, 0u);
  EXPECT_NE(skill_gem_glyph(77, 4, kMeteor), g);
}

TEST(SkillTree, BoardYieldRebuildsRunesAndBonuses) {
  ClassBuild b;
  b.runes[kWhirlwind] = 2;  // stale: cleared by the refresh
  b.ranks[kArc] = 3;        // bought ranks stay
  BoardYield y;
  y.skills = {kFireBolt, kArc, kFireBolt, kAttunement, kMeteor, 255, 255, 255};
  y.gems[0][kGemRune2] = 1;                             // Fire Bolt form 2...
  y.gems[1][kGemRune1] = 2, y.gems[1][kGemRune2] = 2;   // tie: form 1
  y.gems[2][kGemRune1] = 1;                             // ...but the later slot wins: form 1
  y.gems[3][kGemRune2] = 3;                             // a passive takes no rune
  y.attr_bonus = {1, 2, 3, 4};
  y.bonus_ranks[kAttunement] = 2;
  apply_board_yield(b, y);
  EXPECT_EQ(b.runes[kWhirlwind], 0);
  EXPECT_EQ(b.runes[kFireBolt], 1);
  EXPECT_EQ(b.runes[kArc], 1);
  EXPECT_EQ(b.runes[kAttunement], 0);
  EXPECT_EQ(b.runes[kMeteor], 0);  // a linked skill takes no rune
  EXPECT_EQ(b.ranks[kArc], 3);
  EXPECT_EQ(b.attr_bonus, y.attr_bonus);
  EXPECT_EQ(b.gems, y.gems);
  EXPECT_EQ(b.effective_rank(kAttunement), 2);
  EXPECT_EQ(b.rune_pack(), (u128{1} << (2 * kFireBolt)) | (u128{1} << (2 * kArc)));

  y.gems[2][kGemRune2] = 2;  // now 2 Rune II beat 1 Rune I on the later slot
  apply_board_yield(b, y);
  EXPECT_EQ(b.runes[kFireBolt], 2);
  EXPECT_EQ(b.rune_pack() >> (2 * kFireBolt) & 3, u128{2});
}

TEST(SkillPower, Terms) {
  const DerivedStats stats{};
  const std::array<uint8_t, 4> bar = {kFireBolt, kBladeTrap, kFireBolt, 255};
  ClassBuild b;
  BoonState boons;
  // Unranked active: 80 + 20 * max(1, 0) = 100.
  EXPECT_EQ(skill_power_of(b, boons, stats, bar, kWhirlwind), 100);
  // Rank 3 Fire Bolt with 2 Power gems on its first slot (the third slot's gem is not counted),
  // Fireball 2 and Fireband 1 (4 * 3), Attunement 2 on the board (10 * 2), Arcana 4 (5 * 4):
  b.ranks[kFireBolt] = 3;
  b.gems[0][kGemPower] = 2;
  b.gems[2][kGemPower] = 5;
  boons.levels[kBoonFireball] = 2;
  boons.levels[kBoonFireband] = 1;
  b.bonus_ranks[kAttunement] = 2;
  DerivedStats arcana{};
  arcana.skill_power_bonus = 20;
  EXPECT_EQ(skill_power_of(b, boons, arcana, bar, kFireBolt), 20 + 140 + 50 + 12 + 20);
  // Archmage adds 50 to every skill, passives start at 100.
  b.ranks[kArchmage] = 1;
  EXPECT_EQ(skill_power_of(b, boons, stats, bar, kAttunement), 100 + 50 + 20);
  // Sharp Blades unranked with Minefield ranked still gives Trickster skills +30.
  ClassBuild t;
  t.bonus_ranks[kMinefield] = 1;
  EXPECT_EQ(skill_power_of(t, boons, stats, bar, kBladeTrap), 130);
  t.ranks[kSharpBlades] = 2;
  t.class_bonus[1] = 1;
  EXPECT_EQ(skill_power_of(t, boons, stats, bar, kSmokeBomb), 100 + 45 + 30);
  // Necromancer: Dark Pact plus minion damage.
  ClassBuild n;
  n.ranks[kDarkPact] = 1;
  DerivedStats minions{};
  minions.minion_damage_pct = 40;
  EXPECT_EQ(skill_power_of(n, boons, minions, bar, kRaiseDead), 100 + 15 + 40);
  // Venom boons feed Envenom; Warrior skills get no school passive.
  boons.levels[kBoonBees] = 3;
  boons.levels[kBoonShrooms] = 1;
  EXPECT_EQ(boon_synergy(boons, kEnvenom), 16);
  EXPECT_EQ(boon_synergy(boons, kWhirlwind), 0);
  EXPECT_EQ(skill_power_of(n, boons, minions, bar, kCharge), 100);
}

TEST(SkillTree, GemDropThresholdsAndCandidates) {
  // Find kill keys whose first draw lands in known bands, then check each tier's threshold against it.
  const uint64_t seed = 12345;
  const auto first_draw = [&](const std::array<uint64_t, 4>& keys) {
    uint64_t h = keyed(seed, purpose_tag("skill gem drop"));
    for (uint64_t k : keys) h = fold(h, k);
    Rng rng{h};
    const uint64_t d = rng.next_u64() % 1000000;
    return std::pair{d, rng.next_u64()};
  };
  int seen = 0;
  for (uint64_t k = 0; k < 20000 && seen < 40; ++k) {
    const std::array<uint64_t, 4> keys = {k, 2, 3, 4};
    const auto [d, second] = first_draw(keys);
    if (d >= 50000) {
      EXPECT_EQ(roll_gem_drop(seed, keys, 3, 0, true), kNoSkillId);
      continue;
    }
    ++seen;
    const uint64_t thresholds[] = {2500, 4000, 12000, 50000};
    for (uint32_t tier = 0; tier < 4; ++tier) {
      const uint8_t got = roll_gem_drop(seed, keys, tier, 0, false);
      EXPECT_EQ(got != kNoSkillId, d < thresholds[tier]) << d << " tier " << tier;
      if (got != kNoSkillId) {
        const uint8_t actives[] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 25, 26, 28, 29, 30, 32, 34, 36, 38};
        EXPECT_EQ(got, actives[second % 22]);
      }
    }
    // Nothing learned: every tier drops at least at 5 %.
    EXPECT_NE(roll_gem_drop(seed, keys, 0, 0, true), kNoSkillId);
    // Candidates skip learned skills, in id order.
    const uint64_t learned = kActiveMask & ~(uint64_t{1} << kLich) & ~(uint64_t{1} << kArc) &
                             ~(uint64_t{1} << kGrove);
    const uint8_t three[] = {kArc, kGrove};
    EXPECT_EQ(roll_gem_drop(seed, keys, 3, learned, false), three[second % 2]);
    EXPECT_EQ(roll_gem_drop(seed, keys, 3, kActiveMask, false), kNoSkillId);
  }
  EXPECT_EQ(seen, 40);
}

}  // namespace
}  // namespace zun
