#include <gtest/gtest.h>

#include "sim/class/class_tables.hpp"
#include "tests/sim/class/skill_arena.hpp"

namespace zun {
namespace {

using skilltest::Arena;
using skilltest::kCx;
using skilltest::kCy;
using testing::px;

// A mob at (ox, oy) px from the caster and what the cast must do to it. Town numbers: fb(k) = k; echoes
// at 40 %.
struct MobWant {
  int32_t ox, oy;
  int32_t dealt;
  uint8_t chill = 0;
  uint8_t dot = 0;
};
struct HitCase {
  const char* name;
  uint8_t skill;
  uint8_t rune;
  bool echo;
  std::vector<MobWant> mobs;
};

void run_hit_case(const HitCase& c) {
  Arena a;
  std::vector<uint32_t> rows;
  for (const MobWant& m : c.mobs) rows.push_back(a.mob(m.ox, m.oy));
  if (c.echo)
    a.echo(c.skill, c.rune);
  else
    a.cast(c.skill, c.rune);
  for (size_t i = 0; i < rows.size(); ++i) {
    const MobWant& m = c.mobs[i];
    EXPECT_EQ(a.dealt(rows[i]), m.dealt) << c.name << " mob " << i;
    EXPECT_EQ(a.w.mobs.chill[rows[i]], m.chill) << c.name << " mob " << i;
    EXPECT_EQ(a.w.mobs.dot_ticks[rows[i]], m.dot) << c.name << " mob " << i;
    if (m.dot != 0) {
      EXPECT_EQ(a.w.mobs.dot_source[rows[i]], 20 + c.skill) << c.name;
      EXPECT_EQ(a.w.mobs.dot_owner[rows[i]], 0) << c.name;
    }
  }
}

TEST(WarriorRogueSkills, DamageChillAndPoisonOfEveryForm) {
  const HitCase cases[] = {
      // Whirlwind: 6 within 64 px (Cyclone 80); as an echo 6 x 40 % = 2.
      {"whirlwind", kWhirlwind, 0, false, {{30, 0, 6}, {70, 0, 0}}},
      {"cyclone", kWhirlwind, 1, false, {{70, 0, 6}, {85, 0, 0}}},
      {"bloodspin", kWhirlwind, 2, false, {{-60, 0, 6}, {66, 0, 0}}},
      {"whirlwind echo", kWhirlwind, 0, true, {{30, 0, 2}}},
      // Shield Bash: the 70 px, 90-degree cone ahead; Bulwark all around 60 px; Shield Throw a 200 px line
      // 12 + 6 px wide.
      {"shield bash", kShieldBash, 0, false, {{40, 0, 12, 45}, {65, 25, 12, 45}, {-40, 0, 0}, {20, 40, 0}, {75, 0, 0}}},
      {"bulwark", kShieldBash, 1, false, {{-40, 0, 12, 45}, {50, 30, 12, 45}, {70, 0, 0}}},
      {"shield throw", kShieldBash, 2, false, {{150, 0, 12, 45}, {100, 17, 12, 45}, {100, 20, 0}, {210, 0, 0}}},
      {"shield bash echo", kShieldBash, 0, true, {{40, 0, 4, 45}}},
      // Charge from the bar: the 140 px path, 14 + 6 px wide; Leap only the 56 px slam at its end, for
      // 15 + 7; Trample stuns; the echo walks 88 px.
      {"charge", kCharge, 0, false, {{60, 0, 15}, {60, 20, 15}, {60, 25, 0}, {150, 0, 0}}},
      {"leap", kCharge, 1, false, {{60, 0, 0}, {190, 0, 22}}},
      {"trample", kCharge, 2, false, {{60, 0, 15, 45}}},
      {"charge echo", kCharge, 0, true, {{60, 0, 6}, {100, 0, 0}}},
      // Sunder: one 220 px crack; Shatter 120 px for double; Fissures three cracks at 70 %.
      {"sunder", kSunder, 0, false, {{200, 0, 30, 30}, {230, 0, 0}}},
      {"shatter", kSunder, 1, false, {{100, 0, 60, 30}, {130, 0, 0}}},
      {"fissures", kSunder, 2, false, {{100, 0, 21, 30}, {90, 42, 21, 30}, {90, -42, 21, 30}}},
      {"sunder echo", kSunder, 0, true, {{100, 0, 12, 30}}},
      // Vanish hurts only with Smoke and Mirrors.
      {"vanish", kVanish, 0, false, {{10, 0, 0}}},
      {"lingering shadows", kVanish, 1, false, {{10, 0, 0}}},
      {"smoke and mirrors", kVanish, 2, false, {{50, 0, 15}, {80, 0, 0}}},
      {"vanish echo", kVanish, 2, true, {{10, 0, 0}}},
      // Shadowstep: 25 within 40 px; Assassinate only the nearest mob within 50 px, for triple.
      {"shadowstep", kShadowstep, 0, false, {{30, 0, 25}, {-30, 10, 25}, {45, 0, 0}}},
      {"far step", kShadowstep, 1, false, {{30, 0, 25}}},
      {"assassinate", kShadowstep, 2, false, {{45, 0, 0}, {30, 0, 75}}},
      {"assassinate misses", kShadowstep, 2, false, {{60, 0, 0}}},
      {"shadowstep echo", kShadowstep, 2, true, {{30, 0, 10}, {45, 0, 0}}},
      // Blade Trap as an echo bursts at once: bleed 30 and 25 x 40 % within 50 px.
      {"blade trap echo", kBladeTrap, 0, true, {{30, 0, 10, 0, 30}, {60, 0, 0}}},
      {"spring trap echo", kBladeTrap, 2, true, {{30, 0, 10, 0, 30}}},
      // Venom Fan: X = 4 in the town; poison 20 (Deadly Fan 40).
      {"venom fan", kVenomFan, 0, false, {{50, 0, 4, 0, 20}, {50, 30, 4, 0, 20}, {90, 0, 0}, {-50, 0, 0}}},
      {"knife ring", kVenomFan, 1, false, {{-50, 0, 4, 0, 20}, {0, 55, 4, 0, 20}, {65, 0, 0}}},
      {"deadly fan", kVenomFan, 2, false, {{120, 0, 4, 0, 40}, {50, 30, 0}, {135, 0, 0}}},
      {"venom fan echo", kVenomFan, 0, true, {{50, 0, 1, 0, 20}}},
      // Casts that only lay zones or raise timers hit nothing at once.
      {"bloodrage", kBloodrage, 0, false, {{10, 0, 0}}},
      {"blade trap", kBladeTrap, 0, false, {{10, 0, 0}}},
      {"smoke bomb", kSmokeBomb, 0, false, {{10, 0, 0}}},
      {"plague flask", kPlagueFlask, 1, false, {{10, 0, 0}}},
  };
  for (const HitCase& c : cases) run_hit_case(c);
}

TEST(WarriorRogueSkills, FloorScalesTheBaseDamage) {
  // On floor 10, S = 280: fb(30) = 84 for Sunder; X = (1000 + 400) / 125 = 11 for Venom Fan.
  Arena a;
  a.w.floor = 10;
  const uint32_t m = a.mob(100, 0);
  const uint32_t n = a.mob(-50, 0);
  a.cast(kSunder);
  EXPECT_EQ(a.dealt(m), 84);
  a.cast(kVenomFan, 1);
  EXPECT_EQ(a.dealt(n), 11);
}

// A mob at (ox, oy) and where the cast must leave it, in units from the centre.
struct MoveCase {
  const char* name;
  uint8_t skill;
  uint8_t rune;
  uint8_t kind;
  int32_t ox, oy;  // px
  int32_t ex, ey;  // units
};

TEST(WarriorRogueSkills, PushesPullsAndKnockBacks) {
  const MoveCase cases[] = {
      {"shield bash shoves 24 px", kShieldBash, 0, 0, 40, 0, px(64), 0},
      {"shield bash leaves a boss", kShieldBash, 0, 10, 40, 0, px(40), 0},
      {"bulwark knocks 24 px", kShieldBash, 1, 0, -40, 0, px(-64), 0},
      {"whirlwind knocks 6 px", kWhirlwind, 0, 0, 30, 0, px(36), 0},
      {"cyclone pulls 7 px", kWhirlwind, 1, 0, 30, 0, px(23), 0},
      {"cyclone pulls half the way", kWhirlwind, 1, 0, 10, 0, px(5), 0},
      // Pushed aside: three quarters away from the line, a quarter forward, times 18 (Sunder 16).
      {"charge pushes aside", kCharge, 0, 0, 60, 10, px(60) + 64 * 18, px(10) + 192 * 18},
      {"sunder pushes aside", kSunder, 0, 0, 100, 0, px(100) + 64 * 16, -192 * 16},
      {"leap knocks 18 px from the landing", kCharge, 1, 0, 150, 0, px(168), 0},
  };
  for (const MoveCase& c : cases) {
    Arena a;
    const uint32_t m = a.mob(c.ox, c.oy, c.kind);
    a.cast(c.skill, c.rune);
    EXPECT_EQ(a.w.mobs.x[m] - kCx, c.ex) << c.name;
    EXPECT_EQ(a.w.mobs.y[m] - kCy, c.ey) << c.name;
  }
}

TEST(WarriorRogueSkills, BloodspinHealsPerMobHitUpToThree) {
  for (const auto& [mobs, hp, healed] : std::vector<std::tuple<int, int32_t, int32_t>>{
           {2, 50, 2}, {5, 50, 3}, {5, 99, 1}, {5, 100, 0}}) {
    Arena a;
    a.player().hp = hp;
    for (int i = 0; i < mobs; ++i) a.mob(10 + 5 * i, 0);
    a.cast(kWhirlwind, 2);
    EXPECT_EQ(a.player().hp, hp + healed);
    EXPECT_EQ(a.count(FX_HEAL), healed > 0 ? 1u : 0u);
  }
}

TEST(WarriorRogueSkills, RallyingCryHealsByForm) {
  // t = (25 x 100 + 50) / 100 = 25 at skill power 100; War Cry halves it and stuns within 150 px; Second
  // Wind gives only the caster twice as much; an echo heals 25 x 40 % = 10.
  struct Case {
    uint8_t rune;
    bool echo;
    int32_t self, near, far;
    uint8_t chill;
  };
  for (const Case& c : {Case{0, false, 25, 25, 0, 0}, Case{1, false, 12, 12, 0, 45}, Case{2, false, 50, 0, 0, 0},
                        Case{0, true, 10, 10, 0, 0}}) {
    Arena a;
    a.player().hp = 40;
    testing::put_player(a.w, 1, kCx + px(100), kCy).hp = 40;
    testing::put_player(a.w, 2, kCx + px(200), kCy).hp = 40;
    const uint32_t m = a.mob(140, 0);
    if (c.echo)
      a.echo(kRallyingCry, c.rune);
    else
      a.cast(kRallyingCry, c.rune);
    EXPECT_EQ(a.player(0).hp, 40 + c.self) << int(c.rune);
    EXPECT_EQ(a.player(1).hp, 40 + c.near) << int(c.rune);
    EXPECT_EQ(a.player(2).hp, 40 + c.far) << int(c.rune);
    EXPECT_EQ(a.w.mobs.chill[m], c.chill) << int(c.rune);
  }
}

TEST(WarriorRogueSkills, EventsOfTheCasts) {
  {
    Arena a;
    a.echo(kBloodrage);
    ASSERT_EQ(a.w.events.size(), 2u);  // only the cast and a 30 px blast
    EXPECT_EQ(a.last(FX_SKILL_BLAST).a, 30);
    a.cast(kBloodrage);
    EXPECT_EQ(a.last(FX_SKILL_BLAST).a, 40);
  }
  {
    // Charge works on the path from the start-of-tick position although the dash already moved on.
    Arena a;
    a.player().prev_x = kCx - px(20);
    a.cast(kCharge);
    const GameEvent e = a.last(FX_CHARGE);
    EXPECT_EQ(e.x, kCx - px(20));
    EXPECT_EQ(e.a, kCx + px(120));
    EXPECT_EQ(e.aux, kCharge);
  }
  {
    Arena a;
    a.player().prev_x = kCx - px(100);
    a.cast(kShadowstep, 2);  // no mob near the landing point: the blink only
    EXPECT_EQ(a.last(FX_BLINK).x, kCx - px(100));
    EXPECT_EQ(a.last(FX_BLINK).a, kCx);
    EXPECT_EQ(a.count(FX_AMBUSH), 0u);
    a.mob(20, 0);
    a.cast(kShadowstep, 2);
    EXPECT_EQ(a.count(FX_AMBUSH), 1u);
  }
  {
    Arena a;
    a.cast(kVanish);
    EXPECT_EQ(a.last(FX_VANISH).a, 75);
    a.echo(kVanish);
    EXPECT_EQ(a.last(FX_VANISH).a, 20);
    a.cast(kSmokeBomb);
    EXPECT_EQ(a.last(FX_VANISH).a, 60);
  }
}

TEST(WarriorRogueSkills, LinesStopAtTheirTiles) {
  // A tile that is neither floor nor wall (byte 2) stops Shield Throw but not Sunder or the echoed Charge.
  for (const auto& [skill, rune, echo, end_px] : std::vector<std::tuple<uint8_t, uint8_t, bool, int32_t>>{
           {kShieldBash, 2, false, 20}, {kSunder, 0, false, 220}, {kCharge, 0, true, 88}}) {
    Arena a;
    set_world_tile(a.w, 34, 32, 2);  // x = 544 .. 560 px; the caster stands at 520 px, so 20 px is the last good step
    if (echo)
      a.echo(skill, rune);
    else
      a.cast(skill, rune);
    EXPECT_EQ(a.last(FX_SKILL_LINE).a, kCx + px(end_px)) << int(skill);
  }
  {
    Arena a;
    testing::wall(a.w, 34, 32);
    a.cast(kSunder);
    EXPECT_EQ(a.last(FX_SKILL_LINE).a, kCx + px(20));
  }
}

// What a cast puts into the zone list (owner 0, age 0).
struct ZoneCase {
  const char* name;
  uint8_t skill;
  uint8_t rune;
  bool echo;
  std::vector<Zone> want;
};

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

Zone with_velocity(Zone z, int32_t vx, int32_t vy) {
  z.vx = vx;
  z.vy = vy;
  return z;
}

void run_zone_case(const ZoneCase& c) {
  Arena a;
  if (c.echo)
    a.echo(c.skill, c.rune);
  else
    a.cast(c.skill, c.rune);
  ASSERT_EQ(a.w.zones.size(), c.want.size()) << c.name;
  for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(a.w.zones[i], c.want[i]) << c.name << " zone " << i;
}

TEST(WarriorRogueSkills, ZonesOfEveryForm) {
  const ZoneCase cases[] = {
      {"whirlwind spin", kWhirlwind, 0, false, {zone_at(kZoneSpin, kWhirlwind, 0, 0, 6, 24)}},
      {"whirlwind echo lays none", kWhirlwind, 1, true, {}},
      {"blade trap", kBladeTrap, 0, false, {zone_at(kZoneTrap, kBladeTrap, 0, 0, 25, 600)}},
      {"spring trap", kBladeTrap, 2, false, {zone_at(kZoneTrap, kBladeTrap, 0, 0, 25, 600)}},
      {"cluster traps",
       kBladeTrap,
       1,
       false,
       {zone_at(kZoneTrap, kBladeTrap, 0, px(-20), 12, 600), zone_at(kZoneTrap, kBladeTrap, px(-17), px(10), 12, 600),
        zone_at(kZoneTrap, kBladeTrap, px(17), px(10), 12, 600)}},
      {"blade trap echo lays none", kBladeTrap, 0, true, {}},
      {"smoke bomb", kSmokeBomb, 0, false, {zone_at(kZoneSmoke, kSmokeBomb, 0, 0, 0, 120)}},
      {"choking gas", kSmokeBomb, 1, false, {zone_at(kZoneSmoke, kSmokeBomb, 0, 0, 0, 120)}},
      {"thick smoke", kSmokeBomb, 2, false, {zone_at(kZoneSmoke, kSmokeBomb, 0, 0, 0, 180)}},
      {"smoke bomb echo halved", kSmokeBomb, 2, true, {zone_at(kZoneSmoke, kSmokeBomb, 0, 0, 0, 90, true)}},
      {"vanish echo cloud", kVanish, 0, true, {zone_at(kZoneSmoke, kSmokeBomb, 0, 0, 0, 60, true)}},
      {"vanish lays none", kVanish, 2, false, {}},
      // Aimed 150 px: 150 x 256 / 12 units a tick for 12 ticks.
      {"plague flask", kPlagueFlask, 0, false, {with_velocity(zone_at(kZoneFlask, kPlagueFlask, 0, 0, 0, 114), 3200, 0)}},
      {"volatile flask", kPlagueFlask, 1, false, {with_velocity(zone_at(kZoneFlask, kPlagueFlask, 0, 0, 40, 13), 3200, 0)}},
      {"lingering plague", kPlagueFlask, 2, false, {with_velocity(zone_at(kZoneFlask, kPlagueFlask, 0, 0, 0, 216), 3200, 0)}},
      {"plague flask echo lands where it is", kPlagueFlask, 1, true, {zone_at(kZoneFlask, kPlagueFlask, 0, 0, 16, 13, true)}},
  };
  for (const ZoneCase& c : cases) run_zone_case(c);
}

TEST(WarriorRogueSkills, TrapLimitRemovesTheOwnersOldestTrap) {
  Arena a;
  testing::put_player(a.w, 1, kCx, kCy);
  add_owner_zone(a.w, 1, 1, 1, 5);  // another owner's trap, the oldest zone
  for (int32_t i = 0; i < 4; ++i) add_owner_zone(a.w, 0, 100 + i, 0, 5);
  ASSERT_EQ(a.w.zones.size(), 4u);
  EXPECT_EQ(a.w.zones[0].owner, 1);
  EXPECT_EQ(a.w.zones[1].x, 101);  // the first of player 0's traps went
  // Minefield allows eight.
  a.w.classes[0].ranks[kMinefield] = 1;
  for (int32_t i = 0; i < 6; ++i) add_owner_zone(a.w, 0, 200 + i, 0, 5);
  EXPECT_EQ(a.zones_of(kZoneTrap).size(), 9u);
}

}  // namespace
}  // namespace zun
