#include <gtest/gtest.h>

#include "sim/boons/boon_offer.hpp"
#include "sim/boons/boon_ops.hpp"
#include "sim/boons/boon_table.hpp"
#include "sim/class/build_ops.hpp"
#include "sim/class/skill_tree.hpp"
#include "sim/stats/derived.hpp"
#include "sim/world/fx.hpp"
#include "sim/world/world.hpp"

namespace zun {
namespace {

class BuildOps : public ::testing::Test {
 protected:
  void SetUp() override {
    SimConfig c;
    c.obstacles = 40;
    c.mob_count = 0;
    c.seed = 0xC1A55;
    c.width_px = 2048;
    c.height_px = 2048;
    w = create(c);
    for (uint8_t p : {0, 1}) {
      w.players[p].present = true;
      w.players[p].hp = 100;
      w.players[p].max_hp = 100;
    }
  }
  // A socket glyph on a cell of player 0's board.
  void socket(uint8_t cell, uint8_t skill) {
    w.glyph_boards[0].placed.push_back(PlacedGlyph{Glyph::make(1234u + cell, GLYPH_SOCKET, skill), cell, 0});
  }
  World w;
};

TEST_F(BuildOps, RefreshTakesBarLinksAndCooldownsFromTheBoard) {
  w.floor = 2;
  socket(39, kFireBolt);  // left of the core: key 0
  socket(38, kMeteor);    // further out, another skill: Fire Bolt's link
  w.glyph_boards[0].keys[0] = 39;
  const uint32_t version = w.glyph_boards[0].version;
  refresh_build(w, 0);
  const PlayerSlot& s = w.players[0];
  EXPECT_EQ(s.bar, (std::array<uint8_t, 4>{kFireBolt, 255, 255, 255}));
  EXPECT_EQ(s.links, (std::array<uint8_t, 4>{kMeteor, 255, 255, 255}));
  EXPECT_EQ(s.cooldowns[0], 12);  // new on a floor: full cooldown
  EXPECT_TRUE(w.classes[0].has_rank(kFireBolt));  // sockets give ranks
  EXPECT_EQ(w.glyph_boards[0].version, version + 1);
  EXPECT_EQ(s.max_hp, player_stats(w, 0).max_hp);

  // An unchanged skill keeps its cooldown.
  w.players[0].cooldowns[0] = 5;
  refresh_build(w, 0);
  EXPECT_EQ(w.players[0].cooldowns[0], 5);

  // A new skill in the town is ready at once; an emptied key is 255 with no cooldown.
  w.floor = 0;
  w.glyph_boards[0].placed.clear();
  socket(39, kArc);
  refresh_build(w, 0);
  EXPECT_EQ(w.players[0].bar[0], kArc);
  EXPECT_EQ(w.players[0].cooldowns[0], 0);
  EXPECT_EQ(w.players[0].links[0], 255);
}

TEST_F(BuildOps, RefreshOnAFloorEmptiesAKeyWithoutCooldown) {
  w.floor = 3;
  w.players[0].bar = {kFireBolt, 255, 255, 255};
  w.players[0].cooldowns = {7, 0, 0, 0};
  refresh_build(w, 0);
  EXPECT_EQ(w.players[0].bar[0], 255);
  EXPECT_EQ(w.players[0].cooldowns[0], 0);  // ids above 50 have none
}

TEST_F(BuildOps, LearnAddsGemGlyphAndEvent) {
  w.players[0].x = 5000;
  w.players[0].y = 6000;
  const size_t events = w.events.size();
  learn_skill(w, 0, kGrove);
  EXPECT_EQ(w.classes[0].learned, uint64_t{1} << kGrove);
  ASSERT_EQ(w.glyph_boards[0].bag.size(), 1u);
  EXPECT_EQ(w.glyph_boards[0].bag[0].bits, skill_gem_glyph(w.config.seed, 0, kGrove));
  EXPECT_EQ(w.glyph_boards[0].bag[0].skill(), kGrove);
  ASSERT_EQ(w.events.size(), events + 1);
  const GameEvent& e = w.events.newest();
  EXPECT_EQ(e.kind, FX_GEM_FOUND);
  EXPECT_EQ(e.a, kGrove);
  EXPECT_EQ(e.b, 0);
  EXPECT_EQ(e.player, 0);
  EXPECT_EQ(e.x, 5000);
  EXPECT_EQ(e.y, 6000);

  // Learned or passive: nothing at all.
  learn_skill(w, 0, kGrove);
  learn_skill(w, 0, kThorns);
  EXPECT_EQ(w.glyph_boards[0].bag.size(), 1u);
  EXPECT_EQ(w.events.size(), events + 1);

  // A full bag still learns, without a glyph.
  w.glyph_boards[0].bag.resize(kGlyphBagCap);
  learn_skill(w, 0, kArc);
  EXPECT_TRUE((w.classes[0].learned >> kArc) & 1);
  EXPECT_EQ(w.glyph_boards[0].bag.size(), size_t{kGlyphBagCap});
  EXPECT_EQ(w.events.size(), events + 2);
}

TEST_F(BuildOps, RankCheckUsesTheSlotClass) {
  w.players[0].class_id = 0;
  EXPECT_TRUE(can_rank_skill(w, 0, kFireBolt));
  EXPECT_FALSE(can_rank_skill(w, 0, kMeteor));
  w.players[0].class_id = 3;
  EXPECT_FALSE(can_rank_skill(w, 0, kFireBolt));
  learn_skill(w, 0, kFireBolt);
  EXPECT_TRUE(can_rank_skill(w, 0, kFireBolt));
}

TEST_F(BuildOps, SkillPowerReadsTheBarAndArcana) {
  w.players[0].bar = {kArc, 255, 255, 255};
  w.classes[0].gems[0][kGemPower] = 1;
  w.classes[0].attrs[kArcana] = 2;
  w.boons[0].levels[kBoonStaticField] = 2;
  // 10 (Arcana) + 100 (rank 1 floor) + 25 (Power) + 8 (synergy).
  EXPECT_EQ(skill_power(w, 0, kArc), 143);
  EXPECT_EQ(boon_synergy_pct(w, 0, kArc), 8);
}

TEST_F(BuildOps, PlayerStatsReadTheFiveRecords) {
  w.players[0].bloodrage = 30;
  w.gear[0].max_hp = 20;
  w.heirs[0].levels[0] = 5;  // Vigor: +20 %
  w.classes[0].attrs[kVigorAttr] = 1;
  w.boons[0].levels[kBoonVigor] = 1;
  const DerivedStats d = derive_player_stats(w.boons[0], w.gear[0], w.classes[0], w.players[0], w.heirs[0]);
  EXPECT_EQ(d, player_stats(w, 0));
  EXPECT_EQ(d.max_hp, (100 + 20 + 25 + 10) * 120 / 100);
  EXPECT_EQ(d.damage_pct, 130);  // raging
}

TEST_F(BuildOps, SkeletonHealth) {
  struct Case {
    uint32_t floor;
    uint8_t modifier;
    uint8_t bones;
    int32_t want;
  };
  // b = (3 * mob_hit_pct + 50) / 100: 3 on floor 1, 4 on 2, 5 on 3; the modifier 3 raises b by 35 %.
  const Case cases[] = {
      {0, 255, 0, 36}, {1, 255, 0, 36}, {2, 255, 0, 48}, {3, 255, 0, 60},
      {3, 3, 0, 72},   // 5 * 135 / 100 = 6
      {1, 255, 2, 54}, // (50 + 100) * 3 * 12 / 100
  };
  for (const Case& c : cases) {
    w.floor = c.floor;
    w.floor_info.modifier = c.modifier;
    w.classes[0].ranks[kHardenedBones] = c.bones;
    EXPECT_EQ(skeleton_max_hp(w, 0), c.want) << c.floor;
  }
}

TEST_F(BuildOps, LevelMilestonesOpenAndBankOffers) {
  w.floor = 1;
  w.players[0].xp = 600;  // level 5
  grant_level_boons(w);
  EXPECT_TRUE(w.boons[0].offer_open());
  EXPECT_EQ(w.boons[0].milestone, 1);
  EXPECT_EQ(w.boons[0].banked, 0);
  EXPECT_FALSE(w.boons[1].offer_open());  // player 1 is level 1
  w.players[0].xp = 4200;  // level 10 with the offer still open
  grant_level_boons(w);
  EXPECT_EQ(w.boons[0].banked, 1);
  EXPECT_EQ(w.boons[0].offers_rolled, 1);

  // In the town nothing; the next floor entry catches up every missed milestone at once.
  w.floor = 0;
  w.players[1].xp = 4200;
  grant_level_boons(w);
  EXPECT_EQ(w.boons[1].milestone, 0);
  w.floor = 2;
  grant_level_boons(w);
  EXPECT_TRUE(w.boons[1].offer_open());
  EXPECT_EQ(w.boons[1].banked, 1);

  // Out players wait, downed ones do not.
  w.players[2].present = true;
  w.players[2].out = true;
  w.players[2].xp = 600;
  w.players[3].present = true;
  w.players[3].downed = true;
  w.players[3].xp = 600;
  grant_level_boons(w);
  EXPECT_FALSE(w.boons[2].offer_open());
  EXPECT_TRUE(w.boons[3].offer_open());
}

TEST_F(BuildOps, OffersAreKeyedByPlayerCountAndTick) {
  w.floor = 4;
  w.tick = 77;
  w.players[0].bar = {kFireBolt, 255, 255, 255};
  w.players[0].weapon_link = kArc;
  BoonState expect = w.boons[0];
  roll_offer(expect, boon_offer_hash(w.config.seed, 4, 0, 0, 77), (1u << elem::Fire) | (1u << elem::Storm));
  roll_boon_offer(w, 0);
  EXPECT_EQ(w.boons[0], expect);
  // A reroll draws again from a new count: the two offers come from different streams.
  roll_boon_offer(w, 0);
  BoonState again = expect;
  roll_offer(again, boon_offer_hash(w.config.seed, 4, 0, 1, 77), (1u << elem::Fire) | (1u << elem::Storm));
  EXPECT_EQ(w.boons[0].offer, again.offer);
  EXPECT_EQ(w.boons[0].offers_rolled, 2);
}

TEST_F(BuildOps, TestBuildsOnlyAwayFromTown) {
  apply_test_builds(w, 0);
  EXPECT_EQ(w.classes[0].learned, 0u);
  w.floor = 1;
  w.classes[1].ranks[kWhirlwind] = 4;  // spent more than 3: left alone
  apply_test_builds(w, 2);
  EXPECT_EQ(w.players[0].class_id, 3);  // 1 + (0 + 2) % 3
  EXPECT_EQ(w.players[0].bar, (std::array<uint8_t, 4>{kFireBolt, kFrostCone, kArc, kMeteor}));
  EXPECT_EQ(w.classes[0].spent_points(), 4);
  EXPECT_EQ(w.classes[1].learned, 0u);
}

}  // namespace
}  // namespace zun
