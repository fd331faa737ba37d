/*
 * Checks player attacks from the button to the damage. update_attack turns held or released fire
 * into an AttackIntent on the ticks when a swing is due; phase_weapons later spends that intent on
 * melee hits, arrows, secret walls and echoes. The timing tests drive update_attack alone on a
 * bare PlayerSlot, the shape and damage tests call the pure helpers, and the WeaponPhase tests
 * mostly write the intent by hand. The mob grid must be filed between placing mobs and running the
 * phase.
 */
#include "sim/combat/weapons.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "sim/boons/boon_table.hpp"
#include "sim/combat/projectiles.hpp"
#include "sim/combat/weapon_fixture.hpp"

namespace zun {
namespace {

using namespace combat_test;

// Stats taken straight from the weapon table, without gear or boons, so the tick counts expected
// below follow from the table's interval alone.
DerivedStats weapon_stats(uint8_t kind) {
  DerivedStats s;
  s.weapon_kind = kind;
  s.attack_interval = kWeapons[kind].base_interval;
  s.weapon_damage = kWeapons[kind].base_damage;
  return s;
}

// The aim stays set when the button is up, because charged weapons attack on the release tick and
// need a direction then.
PlayerInput fire(bool held, int8_t ax = 100, int8_t ay = 0) {
  PlayerInput in;
  in.buttons = held ? BTN_FIRE : 0;
  in.aim_x = ax;
  in.aim_y = ay;
  return in;
}

// The tick of an attack and the combo step it used; equality is defaulted so that whole sequences
// can be compared at once.
struct Swing {
  int tick;
  uint8_t step;
  friend bool operator==(const Swing&, const Swing&) = default;
};

// Runs the timing for `ticks` ticks with fire held while `held(t)`; the swings it makes.
template <typename Held>
std::vector<Swing> swings(PlayerSlot& s, const DerivedStats& stats, int ticks, Held held) {
  std::vector<Swing> out;
  for (int t = 0; t < ticks; ++t) {
    // Called on idle ticks too: cooldowns run down there, and a charged weapon sees its release
    // there.
    const AttackIntent a = update_attack(s, fire(held(t)), stats);
    if (a.kind != kNoAttack) out.push_back({t, a.combo});
  }
  return out;
}

PlayerSlot fresh_slot() {
  PlayerSlot s;
  s.present = true;
  s.aim_x = 127;
  return s;
}

// The wait after a swing belongs to the step just made: 6 ticks after steps 0 and 1, 9 after step
// 2, then the cycle starts over at tick 21.
TEST(AttackTiming, FistsCycleTheirStepsSixSixNineTicksApart) {
  PlayerSlot s = fresh_slot();
  const auto got = swings(s, weapon_stats(WEAPON_FISTS), 43, [](int) { return true; });
  const std::vector<Swing> want = {{0, 0}, {6, 1}, {12, 2}, {21, 0}, {27, 1}, {33, 2}, {42, 0}};
  EXPECT_EQ(got, want);
}

// Waits are cut to whole ticks: 7 x 75 / 100 = 5.25 gives 5 and 7 x 50 / 100 = 3.5 gives 3. So the
// swings fall at 0, 7 and 12, then every 3 ticks. The stored combo stops at 3, one above the step
// index it keeps using.
TEST(AttackTiming, DaggerRampsToItsThirdStepAndStays) {
  // Interval 7: 100 % -> 7 ticks, 75 % -> 5, 50 % -> 3.
  PlayerSlot s = fresh_slot();
  const auto got = swings(s, weapon_stats(WEAPON_DAGGER), 22, [](int) { return true; });
  const std::vector<Swing> want = {{0, 0}, {7, 1}, {12, 2}, {15, 2}, {18, 2}, {21, 2}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(s.combo, 3);
}

// The step never changes, so atk_seq is what tells one spear swing from the next; it counts
// attacks made, and the weapon link goes by it.
TEST(AttackTiming, SpearAlwaysSwingsItsFirstStep) {
  PlayerSlot s = fresh_slot();
  const auto got = swings(s, weapon_stats(WEAPON_SPEAR), 25, [](int) { return true; });
  const std::vector<Swing> want = {{0, 0}, {12, 0}, {24, 0}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(s.atk_seq, 3);
}

// The limit is inclusive: a gap of 24 ticks goes on to step 1, 25 falls back to step 0. One extra
// tick is run so that tick `gap` itself is reached.
TEST(AttackTiming, APauseLongerThanIntervalPlusEighteenRestartsTheCombo) {
  // Fists: min(6, 200) + 18 = 24. Swing at tick 0, then fire again `gap` ticks later.
  struct Case {
    int gap;
    uint8_t step;
  };
  for (const Case c : {Case{24, 1}, Case{25, 0}}) {
    PlayerSlot s = fresh_slot();
    const auto got = swings(s, weapon_stats(WEAPON_FISTS), c.gap + 1, [&](int t) { return t == 0 || t == c.gap; });
    ASSERT_EQ(got.size(), 2u) << c.gap;
    EXPECT_EQ(got[1], (Swing{c.gap, c.step})) << c.gap;
  }
}

// The hammer changes step at 8 and 24 ready ticks, the bow at 6 and 18. Counting from tick 0, the
// 24th ready tick is tick 23, so a full charge fires there while the button is still down. Holding
// on to 30 gives no second swing and leaves no charge behind, since the ticks after the swing are
// not ready ticks.
TEST(AttackTiming, ChargedWeaponsChooseTheirStepByHoldTime) {
  // Held for `hold` ready ticks, then let go: the swing comes on the release tick, or at once at full charge.
  struct Case {
    uint8_t kind;
    int hold;
    int tick;
    uint8_t step;
  };
  const Case cases[] = {
      {WEAPON_HAMMER, 1, 1, 0},  {WEAPON_HAMMER, 7, 7, 0},   {WEAPON_HAMMER, 8, 8, 1},
      {WEAPON_HAMMER, 23, 23, 1}, {WEAPON_HAMMER, 24, 23, 2}, {WEAPON_HAMMER, 30, 23, 2},
      {WEAPON_BOW, 5, 5, 0},     {WEAPON_BOW, 6, 6, 1},      {WEAPON_BOW, 17, 17, 1},
      {WEAPON_BOW, 18, 17, 2},
  };
  for (const Case& c : cases) {
    PlayerSlot s = fresh_slot();
    const auto got = swings(s, weapon_stats(c.kind), c.hold + 1, [&](int t) { return t < c.hold; });
    ASSERT_EQ(got.size(), 1u) << int(c.kind) << " hold " << c.hold;
    EXPECT_EQ(got[0], (Swing{c.tick, c.step})) << int(c.kind) << " hold " << c.hold;
    EXPECT_EQ(s.charge, 0);
  }
}

// Both the stored aim and the input's aim are zero, so there is no direction to strike in. The
// release still empties the charge, but atk_seq stays put because no attack was made.
TEST(AttackTiming, AChargeWithoutAimIsSpentWithoutAnAttack) {
  PlayerSlot s = fresh_slot();
  s.aim_x = 0;
  const DerivedStats stats = weapon_stats(WEAPON_HAMMER);
  for (int t = 0; t < 5; ++t) update_attack(s, fire(true, 0, 0), stats);
  EXPECT_EQ(s.charge, 5);
  const AttackIntent a = update_attack(s, fire(false, 0, 0), stats);
  EXPECT_EQ(a.kind, kNoAttack);
  EXPECT_EQ(s.charge, 0);
  EXPECT_EQ(s.atk_seq, 0);
}

// The direction is scaled to length 256 and truncated toward zero: -4 x 256 / 5 = -204.8 gives
// -204. The slot keeps the raw aim, not the scaled one.
TEST(AttackTiming, ShortIntervalsAreHeldAtTwoTicksAndTheAimIsNormalised) {
  PlayerSlot s = fresh_slot();
  DerivedStats stats = weapon_stats(WEAPON_FISTS);
  stats.attack_interval = 1;
  const AttackIntent a = update_attack(s, fire(true, 3, -4), stats);
  EXPECT_EQ(a.kind, kAttackMade);
  EXPECT_EQ(a.dir_x, 153);  // 3 * 256 / 5
  EXPECT_EQ(a.dir_y, -204);
  EXPECT_EQ(s.attack_cooldown, 2);
  EXPECT_EQ(s.aim_x, 3);
  EXPECT_EQ(s.aim_y, -4);
}

// One point of growth adds 3 px to a cone's radius and takes 20 off its cosine limit, which stops
// at -256, the full circle: -240 - 20 would pass it. A box gains 6 px of length per point, a
// circle 3 px of radius with its centre unmoved. Negative growth counts as none.
TEST(AttackShapes, GrowthWidensEachShape) {
  EXPECT_EQ(grown({SHAPE_CONE, 20, 160}, 2), (AttackShape{SHAPE_CONE, 26, 120}));
  EXPECT_EQ(grown({SHAPE_CONE, 30, -240}, 1), (AttackShape{SHAPE_CONE, 33, -256}));
  EXPECT_EQ(grown({SHAPE_BOX, 58, 6}, 3), (AttackShape{SHAPE_BOX, 76, 7}));
  EXPECT_EQ(grown({SHAPE_CIRCLE, 14, 18}, 2), (AttackShape{SHAPE_CIRCLE, 14, 24}));
  EXPECT_EQ(grown({SHAPE_CONE, 20, 160}, -3), (AttackShape{SHAPE_CONE, 20, 160}));
  EXPECT_EQ(grown({SHAPE_NONE, 0, 0}, 4), (AttackShape{SHAPE_NONE, 0, 0}));
}

// Edges are inclusive, and `extra` is the target's body radius. For the cone, 20 + 6 = 26 px hits
// and one unit more misses. The two slanted cases have the same length, 1624, and swap their
// parts: 1000 x 256 = 256000 falls short of 160 x 1624 = 259840, so the second is outside the
// angle.
TEST(AttackShapes, HitTestsAtTheirEdges) {
  const Vec2 east{256, 0};
  struct Case {
    AttackShape shape;
    int32_t dx, dy, extra;
    bool hit;
  };
  const Case cases[] = {
      // Cone 20 px, cos 160/256: radius 20 px + body; within the body always; angle by the projection.
      {{SHAPE_CONE, 20, 160}, 26 * kPx, 0, 6 * kPx, true},
      {{SHAPE_CONE, 20, 160}, 26 * kPx + 1, 0, 6 * kPx, false},
      {{SHAPE_CONE, 20, 160}, -5 * kPx, 0, 6 * kPx, true},   // inside the body radius
      {{SHAPE_CONE, 20, 160}, -7 * kPx, 0, 6 * kPx, false},
      {{SHAPE_CONE, 20, 160}, 1280, 1000, 0, true},          // 1280*256 >= 160*1624
      {{SHAPE_CONE, 20, 160}, 1000, 1280, 0, false},
      {{SHAPE_CONE, 30, -256}, -20 * kPx, 0, 0, true},       // full circle
      // Box 58 x 6: from -extra to extra + length along, half width + extra across.
      {{SHAPE_BOX, 58, 6}, 64 * kPx, 12 * kPx, 6 * kPx, true},
      {{SHAPE_BOX, 58, 6}, 64 * kPx + 256, 0, 6 * kPx, false},
      {{SHAPE_BOX, 58, 6}, 0, -12 * kPx - 256, 6 * kPx, false},
      {{SHAPE_BOX, 58, 6}, -6 * kPx, 0, 6 * kPx, true},
      // Circle centred 14 px ahead, radius 18 px.
      {{SHAPE_CIRCLE, 14, 18}, 14 * kPx, 24 * kPx, 6 * kPx, true},
      {{SHAPE_CIRCLE, 14, 18}, -10 * kPx - 256, 0, 0, false},
      {{SHAPE_NONE, 0, 0}, 0, 0, 6 * kPx, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(contains(c.shape, c.dx, c.dy, east, c.extra), c.hit)
        << c.shape.type << " " << c.dx << "," << c.dy << " extra " << c.extra;
  // No body radius is passed here; the hit at 26 px on a 20 px cone shows that contains_body adds
  // 6 px itself. The aim is straight down, so the direction is really used.
  EXPECT_TRUE(contains_body({SHAPE_CONE, 20, 160}, 0, 26 * kPx, {0, 256}));
}

// Adding 50 before the division rounds to the nearest: 70 % of 36 is 25.2, giving 25. A dodge
// attack multiplies by 1.5 before that rounding, and the result never drops below 1.
TEST(WeaponDamage, RoundsThePercentOfTheWeaponDamage) {
  struct Case {
    int32_t pct;
    bool dodge;
    int32_t weapon;
    int32_t damage;
  };
  const Case cases[] = {
      {100, false, 14, 14},   // fists: (1400 + 50) / 100
      {200, false, 14, 28},   // fists' third step
      {100, true, 14, 21},    // (2100 + 50) / 100
      {70, false, 36, 25},    // hammer step 0: (2520 + 50) / 100
      {220, true, 36, 119},   // hammer step 2 while dodging: (11880 + 50) / 100
      {130, false, 20, 26},   // sword step 2
      {1, false, 1, 1},       // at least 1
  };
  for (const Case& c : cases) EXPECT_EQ(melee_damage(c.pct, c.dodge, c.weapon), c.damage) << c.pct;
  EXPECT_EQ(tip_damage(24), 38);  // (3840 + 50) / 100
  EXPECT_EQ(tip_damage(0), 1);
}

// Arrow 0 flies straight; odd numbers turn one way, even ones the other, and each new pair turns
// further. The first turn gives x = (x x 252 - y x 44) / 256, so (-181, -181) has x = -181 x 208 /
// 256 = -147.06, cut to -147.
TEST(ArrowFan, ExtraArrowsTurnOneWayThenTheOther) {
  struct Case {
    Vec2 d;
    uint32_t j;
    Vec2 want;
  };
  const Case cases[] = {
      {{256, 0}, 0, {256, 0}},    {{256, 0}, 1, {252, 44}},     {{256, 0}, 2, {252, -44}},
      {{256, 0}, 3, {240, 86}},   {{256, 0}, 4, {240, -86}},    {{0, 256}, 1, {-44, 252}},
      {{-181, -181}, 1, {-147, -209}},  // truncation toward zero on negative parts
  };
  for (const Case& c : cases) EXPECT_EQ(arrow_direction(c.d, c.j), c.want) << c.j;
}

// Each part is halved and shifted by 128 to fit a byte, x in the high one and y in the low one.
// 256 would become 256 and is held at 255, which decodes to 254; hence the tolerance of 2.
TEST(StrikeEvent, EveryAimDecodesToItsOwnDirection) {
  // A straight-down aim used to carry into the x byte and read as up.
  for (const Vec2 d : {Vec2{0, 256}, Vec2{0, -256}, Vec2{256, 0}, Vec2{-256, 0}, Vec2{181, 181}, Vec2{-181, 181}}) {
    const int32_t b = pack_strike_direction(d);
    EXPECT_EQ(b & ~0xFFFF, 0);
    const Vec2 back = unpack_strike_direction(b);
    EXPECT_LE(std::abs(back.x - d.x), 2) << d.x << "," << d.y;
    EXPECT_LE(std::abs(back.y - d.y), 2) << d.x << "," << d.y;
  }
  EXPECT_EQ(pack_strike_direction({0, 256}), (128 << 8) | 255);
  EXPECT_EQ(pack_strike_direction({-256, 0}), (0 << 8) | 128);
}

// ---- the weapon phase ----

class WeaponPhase : public ::testing::Test {
 protected:
  World w = arena(8);
  void SetUp() override { place_player(w, 0, kMid, kMid); }
  // Sets the weapon and a ready intent, passing over update_attack and its cooldown, so a test can
  // strike with a chosen step at once. Files the mobs first, since the phase finds its targets
  // through the grid.
  void attack(uint8_t kind, uint8_t step, Vec2 d = {256, 0}, uint8_t intent = kAttackMade) {
    w.gear[0].weapon_class = kind;
    w.attacks[0] = AttackIntent{d.x, d.y, step, intent};
    file_mobs(w);
    phase_weapons(w);
  }
  int32_t lost(uint32_t m, int32_t hp = 100) const { return hp - w.mobs.hp[m]; }
};

TEST_F(WeaponPhase, KeepsTheNearestCandidatesWithTiesToTheLowerRow) {
  // Fists step 0 hits 2: rows 3 and 1 stand at the same 10 px, row 0 at 12 px, row 2 at 5 px.
  place_mob(w, 0, kMid + 12 * kPx, kMid);
  place_mob(w, 1, kMid + 10 * kPx, kMid);
  place_mob(w, 2, kMid + 5 * kPx, kMid);
  place_mob(w, 3, kMid, kMid + 10 * kPx);  // straight down: outside a 51 degree cone
  // The distance is sqrt(64 + 36) = 10 px and the cosine 0.8, well inside the cone, so only the
  // tie with row 1 keeps this mob from being hit.
  place_mob(w, 4, kMid + 8 * kPx, kMid + 6 * kPx);  // 10 px too, inside the cone
  attack(WEAPON_FISTS, 0);
  EXPECT_EQ(lost(2), 14);
  EXPECT_EQ(lost(1), 14);
  EXPECT_EQ(lost(4), 0);
  EXPECT_EQ(lost(0), 0);
  EXPECT_EQ(lost(3), 0);
  // The phase uses the intent up, so one swing cannot strike again on the next tick.
  EXPECT_EQ(w.attacks[0].kind, kNoAttack);
}

// Both mobs are hit, and the kind alone decides whether one moves.
TEST_F(WeaponPhase, SurvivorsAreKnockedBackButBossesStand) {
  place_mob(w, 0, kMid + 10 * kPx, kMid);
  place_mob(w, 1, kMid + 10 * kPx, kMid + 2 * kPx, 100, 10);
  attack(WEAPON_FISTS, 0);
  EXPECT_EQ(w.mobs.x[0], kMid + 14 * kPx);  // 4 px along +x
  EXPECT_EQ(w.mobs.x[1], kMid + 10 * kPx);
  EXPECT_EQ(lost(1), 14);
}

// Dodging adds one growth, which makes the 20 px cone 23 px, and one more hit. Row 3 is in reach,
// so it is the limit of three hits that spares it, not the distance.
TEST_F(WeaponPhase, DodgeAttacksGrowTheShapeHitOneMoreAndDealHalfAsMuchAgain) {
  for (uint32_t m = 0; m < 3; ++m) place_mob(w, m, kMid + (10 + 2 * static_cast<int32_t>(m)) * kPx, kMid);
  place_mob(w, 3, kMid + 28 * kPx, kMid);  // beyond 20 + 3 + 6 px? no: 28 <= 29
  attack(WEAPON_FISTS, 0, {256, 0}, kAttackWhileDodging);
  EXPECT_EQ(lost(0), 21);
  EXPECT_EQ(lost(1), 21);
  EXPECT_EQ(lost(2), 21);
  EXPECT_EQ(lost(3), 0);  // three hits kept: 2 + 1
  const GameEvent* e = last_event(w, FX_STRIKE);
  ASSERT_NE(e, nullptr);
  // The high byte holds the growth, the low byte step x 16 + weapon, which is 0 for the first step
  // of the fists.
  EXPECT_EQ(e->a, (1 << 8) | 0);
}

// The division cuts 9898.67 to 9898, and that unit already belongs to the tip: one unit less deals
// 24, this one 24 x 160 / 100 = 38.
TEST_F(WeaponPhase, SpearTipDamageStartsPastTwoThirdsOfItsLength) {
  // 58 px box: the tip starts at 58 * 512 / 3 = 9898 units (38.7 px).
  place_mob(w, 0, kMid + 9897, kMid);
  place_mob(w, 1, kMid + 9898, kMid);
  attack(WEAPON_SPEAR, 0);
  EXPECT_EQ(lost(0), 24);
  EXPECT_EQ(lost(1), 38);
}

// The interrupt clears the wind-up and raises the cooldown from 5 to 36, so the blow is lost and
// the next one delayed. The finisher also throws the mob back 20 px.
TEST_F(WeaponPhase, HammerFinisherInterruptsTheMob) {
  place_mob(w, 0, kMid + 18 * kPx, kMid, 500, 3);
  w.mobs.windup[0] = 9;
  w.mobs.cooldown[0] = 5;
  attack(WEAPON_HAMMER, 2);
  EXPECT_EQ(lost(0, 500), 79);  // (220 * 36 + 50) / 100
  EXPECT_EQ(w.mobs.windup[0], 0);
  EXPECT_EQ(w.mobs.cooldown[0], 36);
  EXPECT_EQ(w.mobs.x[0], kMid + 38 * kPx);
}

TEST_F(WeaponPhase, AFullyChargedHammerBreaksABossWindUpWithoutMovingIt) {
  place_mob(w, 0, kMid + 18 * kPx, kMid, 5000, 10);
  w.mobs.windup[0] = 14;  // a boss winding up its spits
  w.mobs.cooldown[0] = 5;
  w.gear[0].weapon_class = WEAPON_HAMMER;
  const DerivedStats stats = player_stats(w, 0);
  AttackIntent a{};
  // The loop must end on the 24th call: each call overwrites `a`, and the finisher's intent is
  // returned by that one alone.
  for (int t = 0; t < 24; ++t) a = update_attack(w.players[0], fire(true), stats);
  ASSERT_EQ(a.kind, kAttackMade);
  ASSERT_EQ(a.combo, 2);  // 24 ready ticks: the finisher, without waiting for the release
  w.attacks[0] = a;
  file_mobs(w);
  // Being immune to knock-back does not protect a boss from the interrupt; the two are decided
  // separately.
  phase_weapons(w);
  EXPECT_EQ(lost(0, 5000), 79);
  EXPECT_EQ(w.mobs.windup[0], 0);
  EXPECT_EQ(w.mobs.cooldown[0], 36);
  EXPECT_EQ(w.mobs.x[0], kMid + 18 * kPx);  // never knocked back
  EXPECT_EQ(w.mobs.y[0], kMid);
}

// The same boss and wind-up as above, so the step is the difference that counts.
TEST_F(WeaponPhase, OnlyTheHammersThirdStepInterrupts) {
  place_mob(w, 0, kMid + 18 * kPx, kMid, 5000, 10);
  w.mobs.windup[0] = 14;
  w.mobs.cooldown[0] = 5;
  attack(WEAPON_HAMMER, 1);
  EXPECT_EQ(w.mobs.windup[0], 14);
  EXPECT_EQ(w.mobs.cooldown[0], 5);
}

// The burn names its owner by player slot and its source by boon id + 1, the offset that secondary
// bolts use too.
TEST_F(WeaponPhase, BurningBlowsSetsTheBurnBeforeTheHit) {
  w.boons[0].levels[kBoonBurningBlows] = 2;
  place_mob(w, 0, kMid + 10 * kPx, kMid);
  attack(WEAPON_FISTS, 0);
  EXPECT_EQ(w.mobs.dot_ticks[0], 40);
  EXPECT_EQ(w.mobs.dot_owner[0], 0);
  EXPECT_EQ(w.mobs.dot_source[0], 5);
}

// Multishot 2 adds two arrows to the aimed one, which takes slot 0 and source 0; the extras are
// secondary shots with source 1. With the aim straight down the fan opens along x: -44 x 4096 /
// 256 = -704 and +704. A half-charged shot leaves with pierce 2, not the 3 that spawn_bolt gives
// by default.
TEST_F(WeaponPhase, BowShootsItsVolleyAndReportsTheStrike) {
  w.boons[0].levels[kBoonMultishot] = 2;
  attack(WEAPON_BOW, 1, {0, 256});
  for (uint32_t s = 0; s < 3; ++s) {
    EXPECT_EQ(w.bolts.kind[s], BOLT_ARROW_CHARGED) << s;
    EXPECT_EQ(w.bolts.pierce[s], 2) << s;
    EXPECT_EQ(w.bolts.source[s], s == 0 ? 0 : 1) << s;
  }
  EXPECT_EQ(w.bolts.vx[0], 0);
  EXPECT_EQ(w.bolts.vy[0], 4096);
  EXPECT_EQ(w.bolts.vx[1], -44 * 4096 / 256);
  EXPECT_EQ(w.bolts.vx[2], 44 * 4096 / 256);
  // No fourth arrow was placed.
  EXPECT_EQ(w.bolts.life[3], 0);
  const GameEvent* e = last_event(w, FX_STRIKE);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->a, (2 << 8) | (1 * 16 + WEAPON_BOW));
  EXPECT_EQ(unpack_strike_direction(e->b).y, 254);  // down, not up
  EXPECT_EQ(e->player, 0);
}

// The map itself stays open floor here, so the swing finds these walls through the list of secrets
// and not through the tiles. Each swing in reach adds one stage, up to 3.
TEST_F(WeaponPhase, SwingsHitSecretWallsInReach) {
  // A wall tile just ahead of the player and one far away.
  w.floor_info.secrets.push_back(SecretWall{0, 0, 0, 0, 17, 16, 1, 0});
  w.floor_info.secrets.push_back(SecretWall{0, 0, 0, 0, 25, 16, 1, 0});
  attack(WEAPON_FISTS, 0);
  EXPECT_EQ(w.secret_stages[0], 1);
  EXPECT_EQ(w.secret_stages[1], 0);
  w.secret_stages[0] = 3;
  attack(WEAPON_FISTS, 0);
  EXPECT_EQ(w.secret_stages[0], 3);
}

// The sword echoes on its step 2 and not on step 1. The spear has a single step, so it echoes by
// atk_seq: 3 does, 4 does not. No mob is placed, so an echo needs no hit.
TEST_F(WeaponPhase, WeaponLinkEchoesFromTheTipOfTheReach) {
  struct Case {
    uint8_t kind;
    uint8_t step;
    uint8_t seq;   // atk_seq after the attack
    int32_t tip;   // px ahead, 0 when no echo
  };
  const Case cases[] = {
      {WEAPON_SWORD, 2, 3, 30}, {WEAPON_SWORD, 1, 2, 0},  {WEAPON_HAMMER, 2, 1, 56},
      {WEAPON_BOW, 2, 1, 80},   {WEAPON_SPEAR, 0, 3, 58}, {WEAPON_SPEAR, 0, 4, 0},
      {WEAPON_DAGGER, 2, 3, 0},
  };
  for (const Case& c : cases) {
    // Emptied for each case, or the count would include the echo of the case before.
    w.echoes.clear();
    w.players[0].weapon_link = kFireBolt;
    w.players[0].atk_seq = c.seq;
    attack(c.kind, c.step, {0, -256});
    if (c.tip == 0) {
      EXPECT_EQ(w.echoes.count, 0) << int(c.kind);
      continue;
    }
    ASSERT_EQ(w.echoes.count, 1) << int(c.kind);
    // The aim is straight up, so the tip lies at a smaller y: 30 px ahead is kMid - 7680.
    EXPECT_EQ(w.echoes.entries[0], (Echo{kMid, kMid - 256 * c.tip, 0, -256, 0, kFireBolt})) << int(c.kind);
  }
}

// The intent is dropped, not kept, so a player who gets up again does not strike with an old
// swing. The mob stands in easy reach, which leaves the downed state as the reason for no damage.
TEST_F(WeaponPhase, AbsentOrDownedPlayersOnlyLoseTheirIntent) {
  place_mob(w, 0, kMid + 10 * kPx, kMid);
  w.players[0].downed = true;
  attack(WEAPON_FISTS, 0);
  EXPECT_EQ(lost(0), 0);
  EXPECT_EQ(w.attacks[0].kind, kNoAttack);
  EXPECT_EQ(count_events(w, FX_STRIKE), 0u);
}

}  // namespace
}  // namespace zun
