/*
 * Checks how elements carried by a hit combine with marks on a mob, and how the resulting timers
 * run down. The first tests call the pair lookup reaction_for directly. The Reactions fixture then
 * sends hits through apply_marks_and_reactions, which returns the hit's adjusted damage without
 * taking it from the mob, so hp lost in those tests comes from reactions alone. Most cases use a
 * hit of 10 on mobs with 100 hp, which lets the expected hp be read as percentages. The last tests
 * cover the poison pulse, its stored source and phase_countdowns.
 */
#include "sim/combat/elements.hpp"

#include <gtest/gtest.h>

#include "sim/class/class_tables.hpp"
#include "sim/floor/floor_gen.hpp"
#include "sim/gear/gear_stats.hpp"
#include "sim/combat/weapon_fixture.hpp"

namespace zun {
namespace {

using namespace combat_test;
using namespace elem;

// Turns an element index into its mask bit, the form that reaction_for and the mobs' marks use.
constexpr uint32_t bit(uint8_t e) { return 1u << e; }

// A skill that carries each element, for weapon links.
constexpr std::array<uint8_t, 9> kSkillOf = {kFireBolt, kFrostCone, kArc,     kVenomFan, kWhirlwind,
                                             kVanish,   kShieldBash, kEntangle, kRaiseDead};

// reaction_for takes the hit's elements first and the mark's second. It packs the hit element into
// the low byte, the reaction into bits 8 to 15 and the mark element from bit 16 up. Swapping the
// arguments therefore keeps the reaction but swaps the two outer fields.
TEST(ReactionFor, EveryListedPairReactsBothWays) {
  struct Case {
    uint8_t a, b, reaction;
  };
  const Case cases[] = {
      {Fire, Frost, REACT_SHATTER},       {Fire, Venom, REACT_IGNITE_GAS}, {Fire, Storm, REACT_OVERLOAD},
      {Frost, Storm, REACT_SUPERCONDUCT}, {Frost, Earth, REACT_FREEZE},    {Storm, Venom, REACT_CONDUCTION},
      {Blood, Venom, REACT_HEMORRHAGE},   {Shadow, Fire, REACT_EXPOSED},   {Shadow, Life, REACT_EXPOSED},
      {Shadow, Bone, REACT_EXPOSED},      {Bone, Blood, REACT_RAISE},      {Life, Earth, REACT_BLOOM},
      {Life, Fire, REACT_BLOOM},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reaction_for(bit(c.a), bit(c.b)), uint32_t{c.a} | uint32_t{c.reaction} << 8 | uint32_t{c.b} << 16)
        << int(c.a) << "+" << int(c.b);
    EXPECT_EQ(reaction_for(bit(c.b), bit(c.a)), uint32_t{c.b} | uint32_t{c.reaction} << 8 | uint32_t{c.a} << 16)
        << int(c.b) << "+" << int(c.a);
  }
  // Pairs without a reaction, among them an element meeting itself.
  for (const auto& [a, b] : {std::pair{Fire, Blood}, {Frost, Venom}, {Earth, Storm}, {Fire, Fire}, {Life, Life},
                              {Shadow, Shadow}, {Bone, Earth}})
    EXPECT_EQ(reaction_for(bit(a), bit(b)), kReactionNone) << int(a) << "+" << int(b);
  // A hit without elements gives no reaction even against a mob carrying every element mark.
  EXPECT_EQ(reaction_for(0, kElementBits), kReactionNone);
}

// The hit's elements are tried in index order, and for each one the marks in index order; the
// first pair that reacts is returned. Fire has index 0, which is why the first two results have 0u
// in the low byte.
TEST(ReactionFor, LowestReactingElementsWin) {
  // Fire against Frost and Venom marks: Frost is tested first.
  EXPECT_EQ(reaction_for(bit(Fire), bit(Frost) | bit(Venom)), 0u | REACT_SHATTER << 8 | uint32_t{Frost} << 16);
  // Fire and Storm on the hit against a Venom mark: Fire reacts first (Ignite Gas).
  EXPECT_EQ(reaction_for(bit(Fire) | bit(Storm), bit(Venom)), 0u | REACT_IGNITE_GAS << 8 | uint32_t{Venom} << 16);
  // Earth reacts with nothing but Frost; Storm on the same hit then finds Venom.
  EXPECT_EQ(reaction_for(bit(Storm) | bit(Earth), bit(Venom)),
            uint32_t{Storm} | REACT_CONDUCTION << 8 | uint32_t{Venom} << 16);
}

class Reactions : public ::testing::Test {
 protected:
  World w = arena(8);
  // Puts player 0 40 px to the left of mob 0. Tests that loop over cases call this again to
  // restore both, and clear by hand the cooldown left by the previous case.
  void SetUp() override {
    place_player(w, 0, kMid - 40 * kPx, kMid);
    place_mob(w, 0, kMid, kMid);
  }
  // Replaces the mob's marks instead of adding to them. The default owner is the player who does
  // the hitting in weapon_hit.
  void mark_mob(uint32_t m, uint32_t elements, uint8_t owner = 0) {
    w.mobs.marks[m] = static_cast<uint16_t>(elements);
    w.mobs.mark_ticks[m] = 90;
    w.mobs.mark_owner[m] = owner;
  }
  // A weapon hit of player 0 carrying element e (through the weapon link), 255 for none.
  int32_t weapon_hit(uint8_t e, int32_t a = 10, uint32_t m = 0) {
    w.players[0].weapon_link = e < 9 ? kSkillOf[e] : kNoSkill;
    // Tests place mobs by hand, so the grid is rebuilt before each hit to hold their current rows
    // and positions.
    build_mob_grid(w);
    return apply_marks_and_reactions(w, m, a, HitSource{0, HitKind::Weapon, 0});
  }
};

TEST_F(Reactions, EachReactionGoesOffAndConsumesItsTwoMarks) {
  struct Case {
    uint8_t hit, mark, reaction;
  };
  const Case cases[] = {
      {Fire, Frost, REACT_SHATTER},       {Venom, Fire, REACT_IGNITE_GAS}, {Storm, Fire, REACT_OVERLOAD},
      {Frost, Storm, REACT_SUPERCONDUCT}, {Earth, Frost, REACT_FREEZE},    {Venom, Storm, REACT_CONDUCTION},
      {Blood, Venom, REACT_HEMORRHAGE},   {Shadow, Life, REACT_EXPOSED},   {Bone, Blood, REACT_RAISE},
      {Life, Bone, REACT_BLOOM},
  };
  for (const Case& c : cases) {
    SetUp();
    // Plenty of hp, so that no reaction in the list can kill the mob before its state is checked.
    w.mobs.hp[0] = 1000;
    w.mobs.reaction_cooldown[0] = 0;
    w.mobs.dot_ticks[0] = 0;
    mark_mob(0, bit(c.mark));
    weapon_hit(c.hit);
    const GameEvent* e = last_event(w, FX_REACTION);
    ASSERT_NE(e, nullptr) << int(c.reaction);
    // The low byte holds the reaction and the next four bits the owner of the marks. 0xF there
    // means the hitter left them himself, as mark_mob's default owner does here.
    EXPECT_EQ(e->a, c.reaction | 0xF00) << int(c.reaction);
    EXPECT_EQ(e->player, 0);
    EXPECT_EQ(w.mobs.reaction_cooldown[0], 15);
    EXPECT_EQ(w.mobs.marks[0] & kElementBits, 0u) << int(c.reaction);  // neither marked nor left
    // Without this, last_event could return the previous case's reaction when the current one
    // raised none.
    w.events.clear();
  }
}

// The burst deals 150% of the hit to the marked mob as well as its neighbour. It reaches a mob 40
// px away and misses one at 50 px.
TEST_F(Reactions, ShatterBurstsAroundTheMob) {
  place_mob(w, 1, kMid + 40 * kPx, kMid);
  place_mob(w, 2, kMid + 50 * kPx, kMid);
  mark_mob(0, bit(Frost));
  EXPECT_EQ(weapon_hit(Fire), 10);  // the hit itself goes on unchanged
  EXPECT_EQ(w.mobs.hp[0], 85);      // 10 * 150 / 100
  EXPECT_EQ(w.mobs.hp[1], 85);
  EXPECT_EQ(w.mobs.hp[2], 100);
}

// With both bonuses active, the factor on Shatter's 15 is 300%, giving 45.
TEST_F(Reactions, VolatileFloorsAndCatalystHeartMultiplyReactionDamage) {
  w.floor_info.modifier = MOD_VOLATILE;
  w.gear[0].legendary_powers = POWER_CATALYST_HEART;
  mark_mob(0, bit(Frost));
  weapon_hit(Fire);
  EXPECT_EQ(w.mobs.hp[0], 100 - 45);  // 300 * 15 / 100
}

// Poison is raised to 24 ticks and never shortened: mob 2 already has 30 left, so it keeps both
// its time and its owner. The burn then deals 100% of the hit.
TEST_F(Reactions, IgniteGasPoisonsTheCrowdThenBurns) {
  place_mob(w, 1, kMid + 30 * kPx, kMid);
  place_mob(w, 2, kMid, kMid + 30 * kPx);
  w.mobs.dot_ticks[2] = 30;
  w.mobs.dot_owner[2] = 4;
  mark_mob(0, bit(Venom));
  weapon_hit(Fire);
  EXPECT_EQ(w.mobs.dot_ticks[0], 24);
  EXPECT_EQ(w.mobs.dot_ticks[1], 24);
  // Skills are stored as 20 plus the skill id, the encoding that dot_hit_source reads back.
  EXPECT_EQ(w.mobs.dot_source[1], 20 + kPlagueFlask);
  EXPECT_EQ(w.mobs.dot_ticks[2], 30);
  EXPECT_EQ(w.mobs.dot_owner[2], 4);
  EXPECT_EQ(w.mobs.hp[0], 90);
  EXPECT_EQ(w.mobs.hp[1], 90);
}

// The edge is inclusive: 50 px is reached and 51 px is not, for poison and burn alike.
TEST_F(Reactions, IgniteGasReachesFiftyPixels) {
  place_mob(w, 1, kMid + 45 * kPx, kMid);
  place_mob(w, 2, kMid, kMid + 50 * kPx);
  place_mob(w, 3, kMid - 51 * kPx, kMid);
  mark_mob(0, bit(Venom));
  weapon_hit(Fire);
  for (uint32_t m : {1u, 2u}) {
    EXPECT_EQ(w.mobs.dot_ticks[m], 24) << m;
    EXPECT_EQ(w.mobs.hp[m], 90) << m;
  }
  EXPECT_EQ(w.mobs.dot_ticks[3], 0);
  EXPECT_EQ(w.mobs.hp[3], 100);
}

// The neighbour is pushed 26 px straight away from the burst, from 30 to 56. Mob 0 is the centre
// of the burst and stays where it is.
TEST_F(Reactions, OverloadBurstsAndPushes) {
  place_mob(w, 1, kMid + 30 * kPx, kMid);
  mark_mob(0, bit(Storm));
  weapon_hit(Fire);
  EXPECT_EQ(w.mobs.hp[1], 92);  // 10 * 80 / 100
  EXPECT_EQ(w.mobs.x[1], kMid + 56 * kPx);
  EXPECT_EQ(w.mobs.x[0], kMid);
}

// Targets are taken by distance from the marked mob, skipping those without a clear line, and at
// most two are hit. Mob 0 itself takes nothing from the leap.
TEST_F(Reactions, ConductionLeapsToTheTwoNearestInClearLine) {
  w.grid.tiles[w.grid.index(15, 16)] = kTileWall;
  place_mob(w, 1, kMid + 20 * kPx, kMid);
  place_mob(w, 2, kMid + 40 * kPx, kMid);
  place_mob(w, 3, kMid + 60 * kPx, kMid);
  place_mob(w, 4, kMid - 30 * kPx, kMid);  // nearer than row 2, behind the wall
  mark_mob(0, bit(Storm));
  weapon_hit(Venom);
  EXPECT_EQ(w.mobs.hp[1], 94);  // 10 * 60 / 100
  EXPECT_EQ(w.mobs.hp[2], 94);
  EXPECT_EQ(w.mobs.hp[3], 100);
  EXPECT_EQ(w.mobs.hp[4], 100);
  EXPECT_EQ(w.mobs.hp[0], 100);
  EXPECT_EQ(count_events(w, FX_LIGHTNING), 2u);
  const GameEvent* e = last_event(w, FX_LIGHTNING);
  // The event's a field carries the x of the mob struck, so the farther of the two targets was hit
  // last.
  EXPECT_EQ(e->a, w.mobs.x[2]);
}

// The remaining poison is doubled, then held between 24 and 255. From 5 it would be 10, so it
// becomes 24; from 128 it would be 256, which no longer fits the byte and would wrap to 0 without
// the cap.
TEST_F(Reactions, HemorrhageDoublesThePoisonAndCutsTheMob) {
  struct Case {
    uint8_t before, after;
  };
  for (const Case c : {Case{5, 24}, Case{100, 200}, Case{128, 255}, Case{200, 255}}) {
    SetUp();
    w.mobs.reaction_cooldown[0] = 0;
    w.mobs.dot_ticks[0] = c.before;
    mark_mob(0, bit(Venom));
    weapon_hit(Blood);
    EXPECT_EQ(w.mobs.dot_ticks[0], c.after) << int(c.before);
    EXPECT_EQ(w.mobs.hp[0], 90);
  }
}

// Status bits share the marks field with the elements, so an exact match also proves that both
// elements were consumed.
TEST_F(Reactions, StatusReactionsSetTheirBits) {
  struct Case {
    uint8_t hit, mark;
    uint16_t status;
  };
  for (const Case c : {Case{Storm, Frost, MARK_EXPOSED}, Case{Frost, Earth, MARK_FROZEN},
                       Case{Shadow, Fire, MARK_DOUBLED}, Case{Blood, Bone, MARK_RAISE},
                       Case{Earth, Life, MARK_BLOOM}}) {
    SetUp();
    w.mobs.reaction_cooldown[0] = 0;
    w.mobs.chill[0] = 0;
    mark_mob(0, bit(c.mark));
    // mark_mob leaves 90, the same value most statuses set, so the timer is lowered first to make
    // the restart visible. Frozen sets 30 instead and gives the chill timer the same length.
    w.mobs.mark_ticks[0] = 10;
    weapon_hit(c.hit);
    EXPECT_EQ(w.mobs.marks[0], c.status);
    EXPECT_EQ(w.mobs.mark_ticks[0], c.status == MARK_FROZEN ? 30 : 90);
    EXPECT_EQ(w.mobs.chill[0], c.status == MARK_FROZEN ? 30 : 0);
  }
}

// Exposed adds 30%, turning 10 into 13. Doubled turns 10 into 20 for a single hit and is then
// cleared, so the last hit is back to 10.
TEST_F(Reactions, ExposedAndDoubledRaiseLaterHits) {
  mark_mob(0, MARK_EXPOSED);
  EXPECT_EQ(weapon_hit(kNoElement, 10), 13);
  mark_mob(0, MARK_DOUBLED);
  build_mob_grid(w);
  // A reaction hit neither uses nor spends the doubling.
  EXPECT_EQ(apply_marks_and_reactions(w, 0, 10, HitSource{0, HitKind::Reaction, 0}), 10);
  EXPECT_EQ(w.mobs.marks[0], MARK_DOUBLED);
  EXPECT_EQ(weapon_hit(kNoElement, 10), 20);
  EXPECT_EQ(w.mobs.marks[0], 0);
  EXPECT_EQ(weapon_hit(kNoElement, 10), 10);
}

TEST_F(Reactions, ASkillsOwnGemElementsReactWithoutMarks) {
  w.players[0].bar[1] = kFireBolt;
  // Gem row 1 belongs to bar slot 1, where the skill was put. The hit then carries Fire from the
  // skill and Frost from the gem, and these react with each other on an unmarked mob.
  w.classes[0].gems[1][kGemFrost] = 1;
  build_mob_grid(w);
  apply_marks_and_reactions(w, 0, 10, HitSource{0, HitKind::Skill, kFireBolt});
  const GameEvent* e = last_event(w, FX_REACTION);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->a & 0xFF, REACT_SHATTER);
  EXPECT_EQ(w.mobs.marks[0], 0);
}

// Fire could react with either mark. Frost comes first, Venom stays for a later hit, and the spent
// Fire leaves no mark of its own.
TEST_F(Reactions, OnlyTheReactingMarkIsConsumed) {
  mark_mob(0, bit(Frost) | bit(Venom));
  weapon_hit(Fire);
  EXPECT_EQ(last_event(w, FX_REACTION)->a & 0xFF, REACT_SHATTER);
  EXPECT_EQ(w.mobs.marks[0], bit(Venom));
}

// A boon hit adds its element to the marks and takes over their ownership, here from player 2 to
// player 0, even where a weapon hit with the same element would react.
TEST_F(Reactions, BoonHitsOnlyMark) {
  mark_mob(0, bit(Frost), 2);
  build_mob_grid(w);
  apply_marks_and_reactions(w, 0, 10, HitSource{0, HitKind::Boon, 1});  // Fireball: Fire
  EXPECT_EQ(count_events(w, FX_REACTION), 0u);
  EXPECT_EQ(w.mobs.marks[0], bit(Frost) | bit(Fire));
  EXPECT_EQ(w.mobs.mark_owner[0], 0);
  EXPECT_EQ(w.mobs.hp[0], 100);
}

TEST_F(Reactions, ACoolingMobOnlyTakesMarks) {
  mark_mob(0, bit(Frost));
  weapon_hit(Fire);
  mark_mob(0, bit(Frost));
  // A single remaining tick is enough to block a reaction. Fire then joins Frost as a mark, and
  // the event count stays at the one from the first hit.
  w.mobs.reaction_cooldown[0] = 1;
  weapon_hit(Fire);
  EXPECT_EQ(count_events(w, FX_REACTION), 1u);
  EXPECT_EQ(w.mobs.marks[0], bit(Frost) | bit(Fire));
}

// A mark timer of 0 makes the bits stale even while they are still set: no doubling, no reaction.
// The hit drops them and starts its own mark with a full 90 ticks.
TEST_F(Reactions, ExpiredMarksDoNotComeBack) {
  mark_mob(0, bit(Frost) | MARK_DOUBLED);
  w.mobs.mark_ticks[0] = 0;
  EXPECT_EQ(weapon_hit(Fire), 10);
  EXPECT_EQ(count_events(w, FX_REACTION), 0u);
  EXPECT_EQ(w.mobs.marks[0], bit(Fire));
  EXPECT_EQ(w.mobs.mark_ticks[0], 90);
}

TEST_F(Reactions, TheEventNamesAnotherPlayerWhoLeftTheMarks) {
  mark_mob(0, bit(Frost), 3);
  weapon_hit(Fire);
  EXPECT_EQ(last_event(w, FX_REACTION)->a, REACT_SHATTER | (3 << 8));
}

// The listed values fit 1 + 0.4 times the floor, rounded to the nearest whole number and at least
// 2. Floor 4 gives 2.6 and so 3; floor 100 gives 41.
TEST(Countdowns, DamageOverTimePulseGrowsWithTheFloor) {
  struct Case {
    uint32_t floor;
    int32_t q;
  };
  for (const Case c : {Case{0, 2}, Case{1, 2}, Case{3, 2}, Case{4, 3}, Case{5, 3}, Case{10, 5}, Case{100, 41}})
    EXPECT_EQ(dot_pulse_damage(c.floor), c.q) << c.floor;
}

// Row 0 is the weapon, boons start at 1, skills at 20 and reactions at 71, so row 62 is skill 42.
// Rows 81 and 255 lie past the reactions and fall back to the weapon. The player is passed through
// unchanged.
TEST(Countdowns, StoredRowsNameTheirSources) {
  struct Case {
    uint8_t row;
    HitKind kind;
    uint8_t id;
  };
  for (const Case c : {Case{0, HitKind::Weapon, 0}, Case{1, HitKind::Boon, 0}, Case{5, HitKind::Boon, 4},
                       Case{20, HitKind::Skill, 0}, Case{62, HitKind::Skill, 42}, Case{71, HitKind::Reaction, 0},
                       Case{80, HitKind::Reaction, 9}, Case{81, HitKind::Weapon, 0}, Case{255, HitKind::Weapon, 0}})
    EXPECT_EQ(dot_hit_source(3, c.row), (HitSource{3, c.kind, c.id})) << int(c.row);
}

// Pulses follow the world tick, not the age of the poison, so mobs poisoned at different times are
// hurt together on multiples of ten. Floor 10 makes each pulse 5.
TEST(Countdowns, PoisonPulsesEveryTenthTickAndTimersRunDown) {
  World w = arena(3);
  place_player(w, 0, kMid, kMid);
  w.floor = 10;
  for (uint32_t m = 0; m < 3; ++m) place_mob(w, m, kMid, kMid + static_cast<int32_t>(m) * 4096);
  w.mobs.dot_ticks[0] = 9;
  w.mobs.dot_ticks[1] = 30;
  w.mobs.alive[2] = 0;
  w.mobs.dot_ticks[2] = 5;
  w.mobs.chill[0] = 2;
  w.mobs.marks[0] = 0x3;
  w.mobs.mark_ticks[0] = 2;
  w.mobs.reaction_cooldown[0] = 1;
  for (uint32_t t = 5; t <= 24; ++t) {
    w.tick = t;
    phase_countdowns(w);
    // Two calls have run by now. The timers of 2 have just ended, the marks went with theirs, and
    // the cooldown of 1 has stayed at 0 instead of wrapping.
    if (t == 6) {
      EXPECT_EQ(w.mobs.chill[0], 0);
      EXPECT_EQ(w.mobs.marks[0], 0);
      EXPECT_EQ(w.mobs.mark_ticks[0], 0);
      EXPECT_EQ(w.mobs.reaction_cooldown[0], 0);
    }
  }
  EXPECT_EQ(w.mobs.hp[0], 95);   // 9 ticks: one pulse of 5 (tick 10), then run out
  EXPECT_EQ(w.mobs.hp[1], 90);   // pulses at ticks 10 and 20
  // Twenty calls, for ticks 5 to 24, take 30 down to 10.
  EXPECT_EQ(w.mobs.dot_ticks[1], 10);
  EXPECT_EQ(w.mobs.dot_ticks[0], 0);
  EXPECT_EQ(w.mobs.dot_ticks[2], 0);  // dead mobs' timers run down without hits
  EXPECT_EQ(w.mobs.hp[2], 100);
}

}  // namespace
}  // namespace zun
