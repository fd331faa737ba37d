/*
 * Checks what the Wizard casts do at the moment of casting: damage, chill, healing, events and the
 * zones they lay. Most tests walk a table whose cases run in a fresh Arena, first placing mobs or
 * players, then calling cast or echo, then reading the world. No test advances a tick, so a zone
 * is checked just as it was laid and its later hits play no part. Numbers are those of the town
 * floor, where base damage is unscaled, and an echo works at 40 % with the fraction dropped, so 8
 * becomes 3.
 */
#include <gtest/gtest.h>

#include "sim/class/class_tables.hpp"
#include "tests/sim/class/skill_arena.hpp"

namespace zun {
namespace {

using skilltest::Arena;
using skilltest::kCx;
using skilltest::kCy;
using testing::px;

// Offsets are in pixels from the caster. Leaving out chill is itself a check: the mob must end
// with none. The unnamed namespace keeps this type apart from the Warrior and Rogue tests' struct
// of the same name, which also has a dot field.
struct MobWant {
  int32_t ox, oy;
  int32_t dealt;
  uint8_t chill = 0;
};
struct HitCase {
  const char* name;
  uint8_t skill;
  uint8_t rune;
  bool echo;
  std::vector<MobWant> mobs;
};

// Mobs sit just inside and just outside a form's reach, so a changed range, width or leap count
// flips one of them. In the cone, the mob at (50, 40) is 64 px away, well within 110, but its
// cosine 50 / 64 = 0.78 is below 205 / 256 = 0.80. In the arc gap, the second mob is 125 - 50 = 75
// px from the first, over the 70 px leap.
TEST(WizardSkills, DamageAndChillOfTheInstantForms) {
  const HitCase cases[] = {
      // Frost Cone: 8 in a 110 px cone of cosine 205/256; Frost Nova 80 px around; Ice Lance a 220 px line
      // 10 + 6 px wide for double.
      {"frost cone", kFrostCone, 0, false, {{100, 0, 8, 60}, {50, 40, 0}, {120, 0, 0}}},
      {"frost nova", kFrostCone, 1, false, {{-60, 0, 8, 60}, {85, 0, 0}}},
      {"ice lance", kFrostCone, 2, false, {{200, 0, 16, 30}, {210, 16, 16, 30}, {200, 17, 0}}},
      {"frost cone echo", kFrostCone, 0, true, {{100, 0, 3, 60}}},
      // Arc: 10 a leap, 5 leaps of 70 px; Fork 8 leaps at 7; Overcharge 3 at 20; an echo 4.
      {"arc", kArc, 0, false, {{50, 0, 10}, {100, 0, 10}, {150, 0, 10}, {200, 0, 10}, {250, 0, 10}, {300, 0, 0}}},
      {"fork",
       kArc,
       1,
       false,
       {{50, 0, 7}, {100, 0, 7}, {150, 0, 7}, {200, 0, 7}, {250, 0, 7}, {300, 0, 7}, {350, 0, 7}, {400, 0, 7}, {450, 0, 0}}},
      {"overcharge", kArc, 2, false, {{50, 0, 20}, {100, 0, 20}, {150, 0, 20}, {200, 0, 0}}},
      {"arc gap", kArc, 0, false, {{50, 0, 10}, {125, 0, 0}}},
      {"arc behind", kArc, 0, false, {{-50, 0, 0}}},
      {"arc echo", kArc, 0, true, {{50, 0, 4}, {100, 0, 4}}},
      // The echo forms of Thunderstorm and Summon Wraiths strike the nearest mob in reach.
      {"thunderstorm echo", kThunderstorm, 0, true, {{50, 0, 8}, {60, 0, 8}, {80, 0, 0}}},
      {"thunderstorm echo out of reach", kThunderstorm, 1, true, {{115, 0, 0}}},
      {"wraiths echo", kSummonWraiths, 2, true, {{100, 0, 4}, {110, 0, 0}}},
      {"wraiths echo out of reach", kSummonWraiths, 0, true, {{175, 0, 0}}},
      // The zone-laying casts hit nothing at once.
      {"fire bolt", kFireBolt, 0, false, {{10, 0, 0}}},
      {"meteor", kMeteor, 0, false, {{150, 0, 0}}},
      {"raise dead", kRaiseDead, 0, false, {{10, 0, 0}}},
  };
  for (const HitCase& c : cases) {
    Arena a;
    std::vector<uint32_t> rows;
    // Mobs must stand before the cast, because cast and echo build the mob grid just before the
    // skill runs.
    for (const MobWant& m : c.mobs) rows.push_back(a.mob(m.ox, m.oy));
    if (c.echo)
      a.echo(c.skill, c.rune);
    else
      a.cast(c.skill, c.rune);
    // Mobs that should be missed are checked too, so a stray hit or chill fails the case.
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(a.dealt(rows[i]), c.mobs[i].dealt) << c.name << " mob " << i;
      EXPECT_EQ(a.w.mobs.chill[rows[i]], c.mobs[i].chill) << c.name << " mob " << i;
    }
  }
}

// With nobody to leap to, the bolt still shows: one event whose end point (a, b) lies 40 px ahead
// along the aim.
TEST(WizardSkills, ArcWithoutTargetPushesOneShortBolt) {
  Arena a;
  a.cast(kArc);
  ASSERT_EQ(a.count(FX_SKILL_BOLT), 1u);
  EXPECT_EQ(a.last(FX_SKILL_BOLT).a, kCx + px(40));
  EXPECT_EQ(a.last(FX_SKILL_BOLT).b, kCy);
}

TEST(WizardSkills, BloomHealsOnceWithoutAZone) {
  // heal = (30 x 100 + 50) / 100 = 30 within 90 px; an echo 30 x 40 % = 12.
  for (const auto& [echo, heal] : std::vector<std::pair<bool, int32_t>>{{false, 30}, {true, 12}}) {
    Arena a;
    a.player().hp = 50;
    // The caster and the player at 80 px are within 90 px and the one at 100 px is not. All start
    // at 50, so even the heal of 30 ends at 80, short of the 100 at which Bloodspin's healing
    // stops.
    testing::put_player(a.w, 1, kCx + px(80), kCy).hp = 50;
    testing::put_player(a.w, 2, kCx + px(100), kCy).hp = 50;
    if (echo)
      a.echo(kGrove, 2);
    else
      a.cast(kGrove, 2);
    EXPECT_EQ(a.player(0).hp, 50 + heal);
    EXPECT_EQ(a.player(1).hp, 50 + heal);
    EXPECT_EQ(a.player(2).hp, 50);
    EXPECT_TRUE(a.w.zones.empty());
  }
}

// Builds an expected zone of player 0. Offsets are in world units, 256 to a pixel, so callers wrap
// pixel distances in px(). Fields not set here keep Zone's defaults and are compared as well.
Zone zone_at(uint8_t kind, uint8_t skill, int32_t ox, int32_t oy, int32_t damage, uint16_t life, bool echo = false) {
  Zone z;
  z.kind = kind;
  z.skill = skill;
  z.x = kCx + ox;
  z.y = kCy + oy;
  z.damage = damage;
  z.life = life;
  z.echoes = echo ? kZoneFromEcho : 0;
  return z;
}
Zone moving(Zone z, int32_t vx, int32_t vy, uint8_t timer) {
  z.vx = vx;
  z.vy = vy;
  z.timer = timer;
  return z;
}
// Side and health matter to minions: a skeleton's side is its direction number in the ring, and
// the second wraith has side 1.
Zone timed(Zone z, uint8_t timer, uint8_t side = 0, int32_t health = 0) {
  z.timer = timer;
  z.side = side;
  z.health = health;
  return z;
}

struct ZoneCase {
  const char* name;
  uint8_t skill;
  uint8_t rune;
  bool echo;
  std::vector<Zone> want;
};

TEST(WizardSkills, ZonesOfEveryForm) {
  // Town numbers: fb(k) = k, X = 4, the Blizzard number 5, skeleton health M = 36; echoes at 40 %.
  const int32_t s18 = 181 * 18;  // 18 px along a diagonal direction
  // The zones of a case are listed in the order the cast lays them, since they are compared by
  // index. Fire Bolt and Inferno Bolt cover the same distance at different speeds: 2816 x 24 and
  // 1689 x 40 both come to about 264 px. Echoed areas last half as long, rounded down: Strangling
  // Vines drops from 45 to 22 and its damage from 6 to 6 x 40 % = 2.
  const ZoneCase cases[] = {
      {"fire bolt", kFireBolt, 0, false, {moving(zone_at(kZoneBolt, kFireBolt, 0, 0, 12, 24), 2816, 0, 40)}},
      {"fire spray",
       kFireBolt,
       1,
       false,
       {moving(zone_at(kZoneBolt, kFireBolt, 0, 0, 6, 24), 2717, -726, 40),
        moving(zone_at(kZoneBolt, kFireBolt, 0, 0, 6, 24), 2816, 0, 40),
        moving(zone_at(kZoneBolt, kFireBolt, 0, 0, 6, 24), 2717, 726, 40)}},
      {"inferno bolt", kFireBolt, 2, false, {moving(zone_at(kZoneBolt, kFireBolt, 0, 0, 12, 40), 1689, 0, 80)}},
      {"fire bolt echo keeps its life", kFireBolt, 0, true,
       {moving(zone_at(kZoneBolt, kFireBolt, 0, 0, 4, 24, true), 2816, 0, 40)}},
      {"meteor", kMeteor, 0, false, {timed(zone_at(kZoneMeteor, kMeteor, px(150), 0, 40, 21), 75)}},
      {"meteor shower",
       kMeteor,
       1,
       false,
       {timed(zone_at(kZoneMeteor, kMeteor, px(150), px(-40), 16, 21), 37),
        timed(zone_at(kZoneMeteor, kMeteor, px(115), px(22), 16, 29), 37),
        timed(zone_at(kZoneMeteor, kMeteor, px(185), px(22), 16, 37), 37)}},
      {"comet", kMeteor, 2, false, {timed(zone_at(kZoneMeteor, kMeteor, px(150), 0, 40, 21), 0)}},
      {"meteor echo falls on the echo point", kMeteor, 0, true,
       {timed(zone_at(kZoneMeteor, kMeteor, 0, 0, 16, 21, true), 75)}},
      {"blizzard", kBlizzard, 0, false, {zone_at(kZoneBlizzard, kBlizzard, px(140), 0, 5, 120)}},
      {"ice storm", kBlizzard, 1, false, {zone_at(kZoneBlizzard, kBlizzard, 0, 0, 5, 120)}},
      {"hailstorm", kBlizzard, 2, false, {zone_at(kZoneBlizzard, kBlizzard, px(140), 0, 10, 120)}},
      {"blizzard echo", kBlizzard, 2, true, {zone_at(kZoneBlizzard, kBlizzard, 0, 0, 4, 60, true)}},
      {"thunderstorm", kThunderstorm, 0, false, {zone_at(kZoneThunder, kThunderstorm, 0, 0, 20, 105)}},
      {"eye of the storm", kThunderstorm, 1, false, {zone_at(kZoneThunder, kThunderstorm, px(140), 0, 20, 105)}},
      {"static field", kThunderstorm, 2, false, {zone_at(kZoneThunder, kThunderstorm, 0, 0, 20, 105)}},
      {"thunderstorm echo lays none", kThunderstorm, 0, true, {}},
      {"entangle", kEntangle, 0, false, {zone_at(kZoneVines, kEntangle, px(140), 0, 3, 90)}},
      {"strangling vines", kEntangle, 1, false, {zone_at(kZoneVines, kEntangle, px(140), 0, 6, 45)}},
      {"overgrowth", kEntangle, 2, false, {zone_at(kZoneVines, kEntangle, px(140), 0, 3, 90)}},
      {"strangling vines echo", kEntangle, 1, true, {zone_at(kZoneVines, kEntangle, 0, 0, 2, 22, true)}},
      {"grove", kGrove, 0, false, {zone_at(kZoneGrove, kGrove, 0, 0, 0, 150)}},
      {"thorn grove", kGrove, 1, false, {zone_at(kZoneGrove, kGrove, 0, 0, 4, 150)}},
      {"grove echo", kGrove, 1, true, {zone_at(kZoneGrove, kGrove, 0, 0, 1, 75, true)}},
      {"bloom lays none", kGrove, 2, false, {}},
      // Raise Dead: n = 3 around the caster along directions 1, 3 and 6, attacks staggered 6 ticks.
      {"raise dead",
       kRaiseDead,
       0,
       false,
       {timed(zone_at(kZoneSkeleton, kRaiseDead, s18, s18, 8, 360), 0, 1, 36),
        timed(zone_at(kZoneSkeleton, kRaiseDead, -s18, s18, 8, 360), 6, 3, 36),
        timed(zone_at(kZoneSkeleton, kRaiseDead, 0, -256 * 18, 8, 360), 12, 6, 36)}},
      {"bone giant", kRaiseDead, 1, false, {timed(zone_at(kZoneSkeleton, kRaiseDead, s18, s18, 20, 360), 0, 1, 108)}},
      {"raise dead echo", kRaiseDead, 2, true, {timed(zone_at(kZoneSkeleton, kRaiseDead, 0, 0, 3, 180, true), 0, 0, 12)}},
      {"summon wraiths",
       kSummonWraiths,
       1,
       false,
       {zone_at(kZoneWraith, kSummonWraiths, 0, 0, 10, 450), timed(zone_at(kZoneWraith, kSummonWraiths, 0, 0, 10, 450), 13, 1)}},
      {"wraiths echo lays none", kSummonWraiths, 0, true, {}},
  };
  for (const ZoneCase& c : cases) {
    Arena a;
    if (c.echo)
      a.echo(c.skill, c.rune);
    else
      a.cast(c.skill, c.rune);
    // A wrong count ends the whole test here, before the loop below could index past the end of
    // the zone list.
    ASSERT_EQ(a.w.zones.size(), c.want.size()) << c.name;
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(a.w.zones[i], c.want[i]) << c.name << " zone " << i;
  }
}

TEST(WizardSkills, RaiseDeadCountsBoneArmyLichAndTheClassBonus) {
  // n = 3 + B / 2 + Lich, B = Bone Army's base and bonus rank plus the Wizard class bonus.
  struct Case {
    uint8_t rank, bonus, class_bonus, lich;
    size_t n;
  };
  // B / 2 rounds down: 1 + 1 + 1 = 3 adds one skeleton. A class bonus of 5 with no rank in Bone
  // Army adds none, so the bonus counts only once the skill is held. The last case gives 3 + 4 / 2
  // + 1 = 6.
  for (const Case& c : {Case{0, 0, 0, 0, 3}, Case{2, 0, 0, 0, 4}, Case{1, 1, 1, 0, 4}, Case{0, 0, 5, 0, 3},
                        Case{4, 0, 0, 1, 6}}) {
    Arena a;
    ClassBuild& b = a.w.classes[0];
    b.ranks[kBoneArmy] = c.rank;
    b.bonus_ranks[kBoneArmy] = c.bonus;
    b.class_bonus[2] = c.class_bonus;
    b.bonus_ranks[kLich] = c.lich;
    a.cast(kRaiseDead);
    EXPECT_EQ(a.zones_of(kZoneSkeleton).size(), c.n);
  }
}

TEST(WizardSkills, BarCastsReplaceMinionsAndEchoesAddThem) {
  Arena a;
  testing::put_player(a.w, 1, kCx, kCy);
  // zones_of counts every owner's zones, so this skeleton is part of the totals below: 1 + 3 = 4
  // after two bar casts, because the second ring replaces the first, then 4 + 2 = 6 after three
  // echoes.
  add_skeleton_zone(a.w, 1, 0, 0, 1);  // another owner's skeleton stays
  a.cast(kRaiseDead);
  a.cast(kRaiseDead);
  EXPECT_EQ(a.zones_of(kZoneSkeleton).size(), 4u);
  // Echoed skeletons add to the ring, at most two of them per owner.
  for (int i = 0; i < 3; ++i) a.echo(kRaiseDead);
  EXPECT_EQ(a.zones_of(kZoneSkeleton).size(), 6u);
  a.cast(kSummonWraiths);
  a.cast(kSummonWraiths);
  EXPECT_EQ(a.zones_of(kZoneWraith).size(), 2u);
}

TEST(WizardSkills, MeteorShowerClampsIntoTheMap) {
  Arena a;
  // Only x moves; prev_x stays at the centre, so the expected marks also show that the cast aims
  // from the current position.
  a.player().x = 256 * 10;  // 10 px from the left edge, aiming left
  a.player().aim_x = -127;
  a.cast(kMeteor, 1);
  // The mark is clamped to the edge, and so is each meteor around it.
  ASSERT_EQ(a.w.zones.size(), 3u);
  // The mark would fall at 10 - 150 = -140 px and is clamped to 256 units, 1 px. The offsets are
  // added after that: -35 px is clamped again, while +35 px lands at 36 px. Clamping only the
  // final positions would put all three at 256.
  EXPECT_EQ(a.w.zones[0].x, 256);
  EXPECT_EQ(a.w.zones[1].x, 256);
  EXPECT_EQ(a.w.zones[2].x, 256 + px(35));
}

}  // namespace
}  // namespace zun
