/*
 * Checks what a mob's blow costs a player, when hurt_player refuses it, and what Thorns sends
 * back. The tests build a small arena whose tick reads 100, place rows by hand, call one rule
 * directly and read the result from the world. Only the last one runs a mob tick, to show the blow
 * and the Thorns answer joined. Guards are compared with w.tick, so a test that hits the same
 * player twice moves the tick forward itself.
 */
#include <gtest/gtest.h>

#include "sim/combat/player_damage.hpp"
#include "sim/floor/floor_gen.hpp"
#include "tests/sim/mobs/mob_arena.hpp"

namespace zun {
namespace {

using testing::arena;
using testing::mid;
using testing::put_mob;
using testing::put_player;

TEST(ContactDamage, ScalesByFloorModifierAndEnrage) {
  struct Case {
    uint8_t kind;
    uint32_t floor;
    uint8_t modifier;
    uint8_t elite;
    int32_t damage;
  };
  // Goblin 3: floors 0 and 1 keep it, floor 3 (160 %) gives 5, Brittle Horde 6, enraged 9. Boar 12 on
  // floor 2 (130 %): 16.
  for (const Case c : {Case{0, 0, kNoModifier, 0, 3}, Case{0, 1, kNoModifier, 0, 3}, Case{0, 3, kNoModifier, 0, 5},
                       Case{0, 3, MOD_BRITTLE_HORDE, 0, 6},
                       Case{0, 3, MOD_BRITTLE_HORDE, kEliteBase | ELITE_ENRAGED, 9},
                       Case{9, 2, MOD_FRENZIED, kEliteBase | ELITE_FAST, 16}}) {
    World w = arena(4, 4, 1);
    put_mob(w, 0, c.kind, mid(1), mid(1));
    w.floor = c.floor;
    w.floor_info.modifier = c.modifier;
    w.mobs.elite[0] = c.elite;
    EXPECT_EQ(mob_contact_damage(w, 0), c.damage) << int(c.kind) << " floor " << c.floor;
  }
}

// The minimum of one applies after the cut: 1 damage under the 70 % cap would be 0.3 and still
// costs 1, while 20 costs 6.
TEST(HurtPlayer, ArmourCutsAndEveryLandedHitTakesAtLeastOne) {
  struct Case {
    int32_t armor;
    uint32_t floor;
    int32_t damage;
    int32_t lost;
  };
  // Armour 10 on floor 1 cuts 1000 / 20 = 50 %; armour 1000 caps at 70 %; 0 damage still costs 1.
  for (const Case c : {Case{0, 0, 10, 10}, Case{10, 1, 10, 5}, Case{1000, 0, 1, 1}, Case{1000, 0, 20, 6},
                       Case{0, 2, 0, 1}}) {
    World w = arena(4, 4, 0);
    put_player(w, 0, mid(1), mid(1));
    w.gear[0].armor = c.armor;
    w.floor = c.floor;
    EXPECT_TRUE(hurt_player(w, 0, c.damage));
    EXPECT_EQ(w.players[0].hp, 100 - c.lost) << c.armor << " " << c.damage;
  }
}

TEST(HurtPlayer, GuardTicksAndReviveGuardBlockEverything) {
  World w = arena(4, 4, 0);
  PlayerSlot& p = put_player(w, 0, mid(1), mid(1));
  p.untouchable = 5;  // not looked at here
  ASSERT_TRUE(hurt_player(w, 0, 10));
  EXPECT_EQ(p.guard_until, 108u);
  EXPECT_EQ(p.last_hit_at, 100u);
  // A copy, since p refers to the live slot; comparing against it shows that a refused hit changes
  // no field.
  const PlayerSlot after_first = p;
  w.tick = 107;
  EXPECT_FALSE(hurt_player(w, 0, 10));
  EXPECT_EQ(p, after_first);
  // guard_until is the first open tick: 107 is refused, 108 lands.
  w.tick = 108;
  EXPECT_TRUE(hurt_player(w, 0, 10));
  EXPECT_EQ(p.hp, 80);
  EXPECT_EQ(p.hits_taken, 2u);
  w.revive_guard[0] = 500;
  // The guard left by the second hit is over by now, so this refusal comes from revive_guard.
  w.tick = 300;
  EXPECT_FALSE(hurt_player(w, 0, 10));
  EXPECT_EQ(p.hp, 80);
  EXPECT_EQ(w.events.size(), 0u);
}

// The threshold looks at hp before the hit: 30 of 100 is not below 30 %, so all 10 are lost even
// though 20 remain. From 29 the loss is 10 x 60 / 100 = 6.
TEST(HurtPlayer, LastStandOnlyBelowThirtyPercent) {
  for (const int32_t hp : {30, 29}) {
    World w = arena(4, 4, 0);
    put_player(w, 0, mid(1), mid(1)).hp = hp;
    w.gear[0].legendary_powers = POWER_LAST_STAND;
    ASSERT_TRUE(hurt_player(w, 0, 10));
    EXPECT_EQ(w.players[0].hp, hp - (hp == 30 ? 10 : 6));
  }
}

TEST(HurtPlayer, ReachingZeroPutsThePlayerDown) {
  World w = arena(4, 4, 0);
  PlayerSlot& p = put_player(w, 0, mid(1), mid(1));
  p.hp = 3;
  p.charge = 7;
  p.revive_ticks = 12;
  ASSERT_TRUE(hurt_player(w, 0, 3));
  EXPECT_EQ(p.hp, 0);
  EXPECT_TRUE(p.downed);
  EXPECT_EQ(p.downed_at, 100u);
  EXPECT_EQ(p.charge, 0);
  EXPECT_EQ(p.revive_ticks, 0);
  // Past the guard of the first hit, so it is the downed state that refuses this one.
  w.tick = 200;
  EXPECT_FALSE(hurt_player(w, 0, 3));
  EXPECT_EQ(p.hits_taken, 1u);
}

// Entry 9 starts 235 short of 65535, so the gain has to stop at the limit; wrapping round would
// leave a small number. Class 0 gains nothing.
TEST(HurtPlayer, ClassPlayersQueueResourceSaturating) {
  for (const uint8_t cls : {uint8_t{0}, uint8_t{1}, uint8_t{3}}) {
    World w = arena(4, 4, 0);
    PlayerSlot& p = put_player(w, 0, mid(1), mid(1));
    p.class_id = cls;
    p.resource_queue[9] = 65300;
    p.resource_queue[8] = 40;
    ASSERT_TRUE(hurt_player(w, 0, 1));
    EXPECT_EQ(p.resource_queue[9], cls == 0 ? 65300 : 65535);
    EXPECT_EQ(p.resource_queue[8], 40);
  }
}

// Ranks, bonus ranks and class bonus add up at 10 each: 1 + 1 + 1 gives 30. A bonus rank alone is
// enough for 10.
TEST(Thorns, DamageFromRanksKeystoneAndFloor) {
  struct Case {
    uint8_t rank;
    uint8_t bonus_rank;
    uint8_t class_bonus;
    bool wildheart;
    uint32_t floor;
    int32_t damage;
  };
  // Rank 2 with Wildheart on floor 4: base 80, scaled 80 x 160 / 100 = 128. A class bonus counts only with
  // a rank; floor 0 scales like floor 1.
  for (const Case c : {Case{2, 0, 0, true, 4, 128}, Case{1, 1, 1, false, 0, 30}, Case{0, 0, 3, true, 2, 0},
                       Case{0, 1, 0, false, 1, 10}}) {
    World w = arena(4, 4, 1);
    ClassBuild& b = w.classes[0];
    b.ranks[kThornsSkill] = c.rank;
    b.bonus_ranks[kThornsSkill] = c.bonus_rank;
    b.class_bonus[class_of_skill(kThornsSkill) - 1] = c.class_bonus;
    if (c.wildheart) b.ranks[kWildheartKeystone] = 1;
    w.floor = c.floor;
    EXPECT_EQ(thorns_damage(w, 0), c.damage);
  }
}

// Player 1 strikes, not player 0, so a mix-up of slots would show in the build used and in the
// event's player.
TEST(Thorns, StrikeCutsTheLivingAttackerOnly) {
  World w = arena(4, 4, 2);
  put_player(w, 1, mid(1), mid(1));
  w.classes[1].ranks[kThornsSkill] = 1;
  put_mob(w, 0, 0, mid(2), mid(2));
  put_mob(w, 1, 0, mid(3), mid(2));
  w.mobs.alive[1] = 0;
  thorns_strike(w, 1, 0);
  thorns_strike(w, 1, 1);
  ASSERT_EQ(w.events.size(), 1u);
  const GameEvent& e = w.events[0];
  EXPECT_EQ(std::tuple(e.kind, e.x, e.y, e.a, e.b, e.player, e.aux),
            std::tuple(uint8_t{FX_SKILL_BLAST}, mid(2), mid(2), 10, 35, uint8_t{1}, uint8_t{35}));
  EXPECT_LT(w.mobs.hp[0], 1000);
  EXPECT_EQ(w.mobs.hp[1], 1000);
}

TEST(Thorns, MeleeBlowThatLandsIsCutBack) {
  World w = arena(20, 1, 1);
  put_player(w, 0, mid(10), mid(0));
  w.classes[0].ranks[kThornsSkill] = 1;
  put_mob(w, 0, 0, mid(10) - testing::px(8), mid(0));
  // One tick of wind-up left, so the blow falls within the single mob_tick below.
  w.mobs.windup[0] = 1;
  testing::mob_tick(w);
  EXPECT_EQ(w.players[0].hp, 97);
  EXPECT_LT(w.mobs.hp[0], 1000);
  EXPECT_EQ(testing::count_events(w, FX_SKILL_BLAST), 1u);
}

}  // namespace
}  // namespace zun
