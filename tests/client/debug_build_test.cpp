#include "client/views/debug_build.hpp"

#include <gtest/gtest.h>

#include "client/standin_fixture.hpp"
#include "sim/class/class_tables.hpp"
#include "sim/gear/gear.hpp"
#include "sim/items/item.hpp"

namespace zun {
namespace {

using standin::Value;

std::array<uint8_t, 4> four(uint8_t a, uint8_t b = kNoSkill, uint8_t c = kNoSkill, uint8_t d = kNoSkill) {
  return {a, b, c, d};
}

// The debug settings through the stand-in: a solo node with the settings, stepped by the engine.
class DebugSettings : public LinkedEngine {
 protected:
  void TearDown() override {
    for (standin::ObjectPtr o : nodes_) engine.destroy(o);
    LinkedEngine::TearDown();
  }
  standin::ObjectPtr node(std::initializer_list<std::pair<const char*, Value>> props) {
    std::vector<std::pair<const char*, Value>> all = {{"mob_count", Value::integer(10)}};
    all.insert(all.end(), props.begin(), props.end());
    standin::ObjectPtr o = engine.create("Horde");
    for (const auto& [name, v] : all) EXPECT_TRUE(engine.set(o, name, v).ok()) << name;
    engine.ready(o);
    nodes_.push_back(o);
    return o;
  }
  void tick(standin::ObjectPtr o) { engine.physics_process(o, 1.0 / 30); }
  World& world(standin::ObjectPtr o) { return *horde(o).solo()->world; }
  // Whether the last tick took a new replay base: the log holds nothing stepped since.
  bool rebased(standin::ObjectPtr o) { return horde(o).solo()->log.empty(); }

 private:
  std::vector<standin::ObjectPtr> nodes_;
};

TEST_F(DebugSettings, AWarriorBarFromTheSkillNames) {
  standin::ObjectPtr o = node({{"debug_bar", Value::string("Whirlwind:1+Bloodrage, Charge:2")}, {"debug_points", Value::integer(3)}});
  tick(o);
  ASSERT_TRUE(rebased(o));
  const World& w = world(o);
  const ClassBuild& b = w.classes[0];
  const PlayerSlot& s = w.players[0];
  EXPECT_EQ(s.class_id, 1);
  for (uint8_t k = 0; k < 12; ++k) EXPECT_EQ(b.ranks[k], k == kWhirlwind || k == kCharge ? 2 : 1) << int(k);
  for (uint8_t k = 12; k < kSkillCount; ++k) EXPECT_EQ(b.ranks[k], 0) << int(k);
  EXPECT_EQ(b.spent_points(), 14);
  EXPECT_EQ(b.earned, 14 + 3);
  EXPECT_EQ(s.xp, 2240u);
  EXPECT_EQ(s.bar, four(kWhirlwind, kCharge));
  EXPECT_EQ(s.resource, 10000);
  // Every Warrior active is learned.
  EXPECT_EQ(b.learned, (uint64_t{1} << 0) | (1 << 2) | (1 << 4) | (1 << 6) | (1 << 8) | (1 << 10));
  // The glyph board's refresh at the end takes the rune forms and links from the board: sockets without rune
  // gems and no link path.
  EXPECT_EQ(b.runes[kWhirlwind], 0);
  EXPECT_EQ(b.runes[kCharge], 0);
  EXPECT_EQ(s.links, four(kNoSkill));
  EXPECT_EQ(w.glyph_boards[0].bag.size(), 18u);

  // Applied once: slot 0 has spent more than 3 points now.
  const std::vector<uint8_t> base = *horde(o).replay_base;
  tick(o);
  EXPECT_FALSE(rebased(o));
  EXPECT_EQ(*horde(o).replay_base, base);
}

TEST_F(DebugSettings, TheClassSettingAloneGivesTheFirstFourActives) {
  standin::ObjectPtr o = node({{"debug_class", Value::integer(3)}, {"debug_points", Value::integer(5)}});
  tick(o);
  const ClassBuild& b = world(o).classes[0];
  EXPECT_EQ(world(o).players[0].class_id, 3);
  EXPECT_EQ(b.spent_points(), 18);
  for (uint8_t k = 24; k < 42; ++k) EXPECT_EQ(b.ranks[k], 1) << int(k);
  EXPECT_EQ(world(o).players[0].bar, four(kFireBolt, kFrostCone, kArc, kMeteor));
  EXPECT_EQ(b.earned, 23);
}

TEST_F(DebugSettings, NoClassOnlyRaisesThePointsOnce) {
  standin::ObjectPtr o = node({{"debug_points", Value::integer(5)}});
  tick(o);
  EXPECT_TRUE(rebased(o));
  const ClassBuild& b = world(o).classes[0];
  EXPECT_EQ(b.earned, 7);
  EXPECT_EQ(b.spent_points(), 0);
  EXPECT_EQ(world(o).players[0].xp, 0u);
  tick(o);
  EXPECT_FALSE(rebased(o));
}

TEST_F(DebugSettings, PointArithmeticIsWideBeforeItIsNarrowed) {
  struct Case {
    int32_t debug_class, points;
    uint16_t earned;
  } cases[] = {
      {0, 65533, 65535},          // 65535 fits
      {0, 65534, 2},              // 65536 reads as 0: nothing is below it
      {0, INT32_MAX, 2},          // 2^31 + 1 reads as 1
      {0, -5, 2},                 // no points without a class
      {2, -5, 12},                // spent alone
      {2, INT32_MAX, 11},         // 12 spent + (2^31 - 1) = 2^31 + 11
  };
  for (const Case& c : cases) {
    standin::ObjectPtr o = node({{"debug_class", Value::integer(c.debug_class)}, {"debug_points", Value::integer(c.points)}});
    tick(o);
    EXPECT_EQ(world(o).classes[0].earned, c.earned) << c.debug_class << " " << c.points;
  }
}

// The class setting is clamped to 0..255 before it is read: 259 and -253 (3 in their low byte) are no class,
// so with 5 points there is no build and only `points` moves (to 7); 3 itself is the Wizard build (18 spent,
// 23 points), 1 the Warrior one (12 spent).
TEST_F(DebugSettings, OnlyTheClassesOneToThreeAreRead) {
  const struct {
    int32_t debug_class;
    int spent;
    uint16_t earned;
  } cases[] = {
      {3, 18, 23}, {259, 0, 7}, {-253, 0, 7}, {4, 0, 7}, {0, 0, 7}, {1, 12, 17},
  };
  for (const auto& c : cases) {
    standin::ObjectPtr o = node({{"debug_class", Value::integer(c.debug_class)}, {"debug_points", Value::integer(5)}});
    tick(o);
    EXPECT_EQ(world(o).classes[0].spent_points(), c.spent) << c.debug_class;
    EXPECT_EQ(world(o).classes[0].earned, c.earned) << c.debug_class;
    if (c.spent > 0) {
      EXPECT_EQ(world(o).players[0].class_id, c.debug_class) << c.debug_class;
    }
  }
}

TEST_F(DebugSettings, TheBarTextDecidesClassSlotsAndRanks) {
  struct Case {
    const char* bar;
    int32_t debug_class;
    uint8_t cls;
    std::array<uint8_t, 4> slots;
    uint8_t skill;  // a skill whose rank is checked
    uint8_t rank;
  } cases[] = {
      {"shield-bash", 0, 1, four(kShieldBash), kShieldBash, 2},
      {" SHIELD_BASH ", 0, 1, four(kShieldBash), kShieldBash, 2},
      {"Fire Bolt:2:junk+Arc:9+Meteor", 0, 3, four(kFireBolt), kFireBolt, 2},
      {"Arc:3", 0, 3, four(kArc), kArc, 1},     // a rune form above 2 changes nothing
      {"Arc:300", 0, 3, four(kArc), kArc, 2},   // out of range reads as 0
      {"Arc:x", 0, 3, four(kArc), kArc, 2},     // malformed reads as 0
      {"Nothing, Frost Cone, Vanish", 0, 3, four(kFrostCone, kVanish), kVanish, 2},  // the first active decides
      {"Red Mist", 2, 2, four(kVanish, kShadowstep, kBladeTrap, kSmokeBomb), kRedMist, 0},  // a keystone: the setting decides
      // A passive decides by its school, which is filled to 5 points through its first skill.
      {"Bloodlust", 0, 1, four(kWhirlwind, kBloodrage, kShieldBash, kRallyingCry), kWhirlwind, 2},
      {"Bloodlust", 3, 1, four(kWhirlwind, kBloodrage, kShieldBash, kRallyingCry), kBloodlust, 1},
  };
  for (const Case& c : cases) {
    standin::ObjectPtr o = node({{"debug_bar", Value::string(c.bar)}, {"debug_class", Value::integer(c.debug_class)}});
    tick(o);
    const World& w = world(o);
    EXPECT_EQ(w.players[0].class_id, c.cls) << c.bar;
    EXPECT_EQ(w.players[0].bar, c.slots) << c.bar;
    EXPECT_EQ(w.classes[0].ranks[c.skill], c.rank) << c.bar;
  }
  // "Red Mist" with no class setting gives no build.
  standin::ObjectPtr o = node({{"debug_bar", Value::string("Red Mist")}});
  tick(o);
  EXPECT_EQ(world(o).classes[0].spent_points(), 0);
  EXPECT_FALSE(rebased(o));
}

TEST_F(DebugSettings, ABuildNeedsAStandingPlayerWhoHasSpentAtMostThreePoints) {
  standin::ObjectPtr o = node({});
  tick(o);
  World& w = world(o);
  for (int spent : {3, 4}) {
    w.classes[0] = ClassBuild::fresh();
    w.classes[0].ranks[kIronSkin] = uint8_t(spent);
    EXPECT_EQ(apply_debug_build(w, 1, "Charge", 0), spent == 3) << spent;
    EXPECT_EQ(w.classes[0].ranks[kCharge], spent == 3 ? 2 : 0) << spent;
  }
  w.classes[0] = ClassBuild::fresh();
  w.players[0].present = false;
  EXPECT_FALSE(apply_debug_build(w, 1, "Charge", 0));
  EXPECT_FALSE(apply_debug_build(w, 0, "", 9));
  EXPECT_EQ(w.classes[0].earned, 2);
}

// ---- gear ----

const Item* worn(const World& w, uint8_t index) {
  const std::optional<Item>& it = w.loot.of(0).equipment[index];
  return it ? &*it : nullptr;
}

TEST_F(DebugSettings, GearIsFoundAndEquippedOnce) {
  standin::ObjectPtr o = node({{"debug_gear", Value::string("*Ruby Ring, Stormglass")}});
  const uint32_t version = world(o).loot.loot_version;
  tick(o);
  ASSERT_TRUE(rebased(o));
  const World& w = world(o);
  const Item* ring = worn(w, 5);
  const Item* relic = worn(w, 6);
  ASSERT_NE(ring, nullptr);
  ASSERT_NE(relic, nullptr);
  EXPECT_EQ(ring->expand().base().name, "Ruby Ring");
  EXPECT_EQ(ring->rarity, kRarityLegendary);
  EXPECT_EQ(ring->level, 30);
  EXPECT_EQ(relic->expand().base().name, "Stormglass");
  EXPECT_EQ(relic->rarity, kRarityRelic);
  EXPECT_EQ(relic->level, 30);
  EXPECT_EQ(w.loot.loot_version, version + 2);
  EXPECT_EQ(w.gear[0], gear_stats(w.loot.of(0).equipment));
  tick(o);
  EXPECT_FALSE(rebased(o));
  EXPECT_EQ(w.loot.loot_version, version + 2);
}

TEST_F(DebugSettings, GearNamesAreTrimmedAndLowerCasedButTheStarIsExact) {
  struct Case {
    const char* gear;
    uint8_t rarity;  // of the ring worn; 255: none
  } cases[] = {
      {"*Ruby Ring", kRarityLegendary}, {"  **Ruby Ring  ", kRarityLegendary}, {"ruby_ring", kRarityRare},
      {"RUBY RING", kRarityRare},       {"* Ruby Ring", 255},                  {"Ruby  Ring", 255},
      {"Ruby Ring!", 255},              {"\xC2\xA0Ruby Ring", kRarityRare},    {",,Ruby Ring,", kRarityRare},
      {"Sapphire, ruby ring", kRarityRare},
  };
  for (const Case& c : cases) {
    standin::ObjectPtr o = node({{"debug_gear", Value::string(c.gear)}});
    tick(o);
    const Item* ring = worn(world(o), 5);
    if (c.rarity == 255) {
      EXPECT_EQ(ring, nullptr) << c.gear;
      EXPECT_FALSE(rebased(o)) << c.gear;
      continue;
    }
    ASSERT_NE(ring, nullptr) << c.gear;
    EXPECT_EQ(ring->expand().base().name, "Ruby Ring") << c.gear;
    EXPECT_EQ(ring->rarity, c.rarity) << c.gear;
  }
}

TEST_F(DebugSettings, TwoRingsSettleOnTheSecondOncePerChange) {
  standin::ObjectPtr o = node({{"debug_gear", Value::string("Ruby Ring, *Sapphire Ring")}});
  tick(o);
  World& w = world(o);
  const DebugGearMemo& memo = horde(o).debug_gear_memo;
  ASSERT_NE(worn(w, 5), nullptr);
  EXPECT_EQ(worn(w, 5)->expand().base().name, "Sapphire Ring");
  EXPECT_TRUE(rebased(o));
  const uint32_t version = w.loot.loot_version;
  EXPECT_EQ(memo.searches, 2u);
  // The same text on the same equipment: no more replacing, no rebase.
  for (int f = 0; f < 3; ++f) {
    tick(o);
    EXPECT_FALSE(rebased(o));
  }
  EXPECT_EQ(w.loot.loot_version, version);
  // Taking the ring off makes the next tick apply the text again, without a new search.
  w.loot.of(0).equipment[5].reset();
  tick(o);
  EXPECT_TRUE(rebased(o));
  EXPECT_EQ(worn(w, 5)->expand().base().name, "Sapphire Ring");
  EXPECT_EQ(w.loot.loot_version, version + 2);
  EXPECT_EQ(memo.searches, 2u);
  // A new text is searched again.
  EXPECT_TRUE(engine.set(o, "debug_gear", Value::string("Diamond Ring")).ok());
  tick(o);
  EXPECT_EQ(worn(w, 5)->expand().base().name, "Diamond Ring");
  EXPECT_EQ(memo.searches, 1u);
}

TEST_F(DebugSettings, GearAlreadyWornOrNoPlayerChangesNothing) {
  standin::ObjectPtr o = node({});
  tick(o);
  World& w = world(o);
  DebugGearMemo memo;
  EXPECT_FALSE(apply_debug_gear(w, "", memo));
  EXPECT_TRUE(memo.text.empty());  // an empty text is not parsed
  // A Ruby Ring of another seed and rarity counts as worn.
  for (uint64_t seed = 0;; ++seed) {
    const Item it = Item::make(seed, 20, kRarityMagic, 0);
    if (it.expand().base().name != "Ruby Ring") continue;
    w.loot.of(0).equipment[5] = it;
    break;
  }
  const Equipment before = w.loot.of(0).equipment;
  EXPECT_FALSE(apply_debug_gear(w, "*Ruby Ring", memo));
  EXPECT_EQ(w.loot.of(0).equipment, before);
  EXPECT_EQ(memo.searches, 0u);
  w.players[0].present = false;
  DebugGearMemo fresh;
  EXPECT_FALSE(apply_debug_gear(w, "Stormglass", fresh));
  EXPECT_FALSE(w.loot.of(0).equipment[6].has_value());
}

}  // namespace
}  // namespace zun
