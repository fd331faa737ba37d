#include <gtest/gtest.h>

#include "sim/class/class_tables.hpp"
#include "sim/gear/gear_stats.hpp"
#include "tests/sim/class/skill_arena.hpp"
#include "tests/sim/player/player_world.hpp"

namespace zun {
namespace {

using skilltest::Arena;
using skilltest::kCx;
using skilltest::kCy;
using testing::px;

void bar(Arena& a, size_t slot, uint8_t skill, uint8_t link = kNoSkill, uint8_t echo_gems = 0) {
  a.player().bar[slot] = skill;
  a.player().links[slot] = link;
  a.w.classes[0].gems[slot][kGemEcho] = echo_gems;
}

TEST(Echoes, WhichSkillASlotEchoes) {
  struct Case {
    const char* name;
    uint8_t link, gems;
    bool queued;
    uint8_t echoed;
  };
  for (const Case& c : {Case{"no gem, no link", kNoSkill, 0, false, 0}, Case{"echo gem", kNoSkill, 1, true, kSunder},
                        Case{"link", kArc, 0, true, kArc}, Case{"link and gems echo the link once", kArc, 2, true, kArc},
                        Case{"a passive link", kBloodlust, 0, true, kBloodlust}}) {
    Arena a;
    bar(a, 1, kSunder, c.link, c.gems);
    queue_echo(a.w, 0, kSunder, 5, 6, 256, 0);
    ASSERT_EQ(a.w.echoes.count, c.queued ? 1 : 0) << c.name;
    if (c.queued) {
      EXPECT_EQ(a.w.echoes.entries[0], (Echo{5, 6, 256, 0, 0, c.echoed})) << c.name;
    }
  }
  {
    // The first slot holding the skill decides; a skill on no slot never echoes.
    Arena a;
    bar(a, 0, kSunder);
    bar(a, 2, kSunder, kNoSkill, 1);
    queue_echo(a.w, 0, kSunder, 0, 0, 256, 0);
    queue_echo(a.w, 0, kArc, 0, 0, 256, 0);
    EXPECT_EQ(a.w.echoes.count, 0);
  }
  {
    Arena a;
    bar(a, 0, kSunder, kNoSkill, 1);
    a.w.echo_power = kEchoPower;  // nothing comes of a replayed echo
    queue_echo(a.w, 0, kSunder, 0, 0, 256, 0);
    EXPECT_EQ(a.w.echoes.count, 0);
    a.w.echo_power = 0;
    for (int i = 0; i < 33; ++i) queue_echo(a.w, 0, kSunder, i, 0, 256, 0);
    EXPECT_EQ(a.w.echoes.count, 32);  // the 33rd is dropped
    EXPECT_EQ(a.w.echoes.entries[31].x, 31);
  }
}

TEST(Echoes, ReplayAtFortyOrSixtyPercentAndDropTheDowned) {
  // An echoed Whirlwind on floor 1 deals max(1, 6 x 40 / 100) = 2, or 3 with Prism.
  for (const auto& [prism, dealt] : std::vector<std::pair<bool, int32_t>>{{false, 2}, {true, 3}}) {
    Arena a;
    a.w.floor = 1;
    if (prism) a.w.gear[0].legendary_powers = POWER_PRISM;
    const uint32_t m = a.mob(30, 0);
    a.grid();
    a.w.echoes.push(Echo{kCx, kCy, 256, 0, 0, kWhirlwind});
    replay_echoes(a.w);
    EXPECT_EQ(a.dealt(m), dealt);
    EXPECT_EQ(a.w.echo_power, 0);
    EXPECT_EQ(a.w.echoes.count, 0);
    EXPECT_EQ(a.last(FX_CAST).b, 1);
    EXPECT_TRUE(a.w.zones.empty());  // the echo form lays no spin
  }
  Arena a;
  const uint32_t m = a.mob(30, 0);
  a.grid();
  a.w.echoes.push(Echo{kCx, kCy, 256, 0, 0, kWhirlwind});
  a.player().downed = true;
  replay_echoes(a.w);
  EXPECT_EQ(a.dealt(m), 0);
  EXPECT_EQ(a.w.echoes.count, 0);
}

TEST(Echoes, NeverChain) {
  // An echoed Arc queues nothing; a zone made by a replay never echoes.
  Arena a;
  bar(a, 0, kArc, kNoSkill, 1);
  bar(a, 1, kMeteor, kNoSkill, 1);
  a.mob(50, 0);
  a.grid();
  a.w.echoes.push(Echo{kCx, kCy, 256, 0, 0, kArc});
  a.w.echoes.push(Echo{kCx, kCy, 256, 0, 0, kMeteor});
  replay_echoes(a.w);
  EXPECT_EQ(a.w.echoes.count, 0);
  ASSERT_EQ(a.w.zones.size(), 1u);
  EXPECT_EQ(a.w.zones[0].echoes, kZoneFromEcho);
  echo_cast(a.w, a.w.zones[0], 0, 0);
  EXPECT_EQ(a.w.echoes.count, 0);
  // A bar Arc with an Echo gem queues its echo at the end of its chain.
  a.cast(kArc);
  ASSERT_EQ(a.w.echoes.count, 1);
  EXPECT_EQ(a.w.echoes.entries[0], (Echo{kCx + px(50), kCy, 256, 0, 0, kArc}));
}

TEST(Echoes, AZoneEchoesItsFirstThreeImpacts) {
  Arena a;
  bar(a, 0, kThunderstorm, kNoSkill, 1);
  a.player().aim_x = 0;
  a.player().aim_y = -127;
  Zone z;
  z.skill = kThunderstorm;
  for (int i = 0; i < 4; ++i) echo_cast(a.w, z, i, 0);
  EXPECT_EQ(z.echoes, 3);
  ASSERT_EQ(a.w.echoes.count, 3);
  EXPECT_EQ(a.w.echoes.entries[0].dy, -256);  // a still zone echoes along its owner's aim
  z.vx = 30;
  z.echoes = 0;
  echo_cast(a.w, z, 0, 0);
  EXPECT_EQ(a.w.echoes.entries[3].dx, 256);  // a moving one along its flight
}

TEST(Echoes, ZoneImpactsReplayInTheSameTick) {
  // A trap with an Echo gem springs in the zone phase; the third replay casts its burst at once.
  Arena a;
  bar(a, 0, kBladeTrap, kNoSkill, 1);
  const uint32_t m = a.mob(10, 0);
  a.cast(kBladeTrap);
  for (int i = 0; i < 12; ++i) a.zone_tick();
  EXPECT_EQ(a.dealt(m), 25);
  ASSERT_EQ(a.w.echoes.count, 1);
  phase_echo_replay(a.w, 3);
  EXPECT_EQ(a.dealt(m), 25 + 10);
}

// ---- the cast phase ----

struct Landing {
  const char* name;
  uint8_t skill, rune;
  bool queued;
  int32_t ex_px, ey_px;  // from the centre
};

TEST(CastPhase, BarCastsQueueTheirEchoAtTheLandingPoint) {
  const Landing cases[] = {
      {"whirlwind", kWhirlwind, 0, true, 0, 0},
      {"shield bash", kShieldBash, 0, true, 70, 0},
      {"bulwark", kShieldBash, 1, true, 0, 0},
      {"shield throw", kShieldBash, 2, true, 200, 0},
      {"charge from the start of the tick", kCharge, 0, true, 140 - 20, 0},
      {"sunder", kSunder, 0, true, 220, 0},
      {"shatter", kSunder, 1, true, 120, 0},
      {"venom fan", kVenomFan, 0, true, 80, 0},
      {"knife ring", kVenomFan, 1, true, 0, 0},
      {"deadly fan", kVenomFan, 2, true, 130, 0},
      {"frost cone", kFrostCone, 0, true, 110, 0},
      {"frost nova", kFrostCone, 1, true, 0, 0},
      {"ice lance", kFrostCone, 2, true, 220, 0},
      {"blizzard", kBlizzard, 0, true, 140, 0},
      {"ice storm", kBlizzard, 1, true, 0, 0},
      {"entangle", kEntangle, 0, true, 140, 0},
      {"grove", kGrove, 2, true, 0, 0},
      {"blade trap echoes through its zone", kBladeTrap, 0, false, 0, 0},
      {"fire bolt echoes through its zone", kFireBolt, 0, false, 0, 0},
      {"raise dead echoes through its zone", kRaiseDead, 0, false, 0, 0},
  };
  for (const Landing& c : cases) {
    Arena a;
    bar(a, 2, c.skill, kNoSkill, 1);
    a.rune(c.skill, c.rune);
    a.player().prev_x = kCx - px(20);
    a.player().cast_mask = 1u << 2;
    a.grid();
    phase_casts(a.w);
    ASSERT_EQ(a.w.echoes.count, c.queued ? 1 : 0) << c.name;
    EXPECT_EQ(a.last(FX_CAST).aux, c.skill) << c.name;
    if (!c.queued) continue;
    EXPECT_EQ(a.w.echoes.entries[0], (Echo{kCx + px(c.ex_px), kCy + px(c.ey_px), 256, 0, 0, c.skill})) << c.name;
  }
}

TEST(CastPhase, WhoCastsWhat) {
  {
    // A skill on two slots that both went off is cast twice, in bar order.
    Arena a;
    bar(a, 0, kSunder);
    bar(a, 3, kSunder);
    a.player().cast_mask = 0b1001;
    phase_casts(a.w);
    EXPECT_EQ(a.count(FX_CAST), 2u);
  }
  for (const bool down : {true, false}) {
    // A downed or absent player casts nothing; an empty slot nothing either.
    Arena a;
    bar(a, 0, kSunder);
    bar(a, 1, 60);
    a.player().cast_mask = 0b11;
    if (down)
      a.player().downed = true;
    else
      a.player().present = false;
    phase_casts(a.w);
    EXPECT_EQ(a.count(FX_CAST), 0u);
  }
}

TEST(CastPhase, CastEventForEveryIdAndTheAimFallback) {
  // Passives and ids above 38 push only their cast event; an aim of (0, 0) casts to the right.
  for (const uint8_t s : {uint8_t{kBloodlust}, uint8_t{kThorns}, uint8_t{kLich}, uint8_t{39}, uint8_t{200}}) {
    Arena a;
    a.rune(kWhirlwind, 0);
    cast_skill(a.w, 0, s);
    ASSERT_EQ(a.w.events.size(), 1u);
    const GameEvent e = a.w.events[0];
    EXPECT_EQ(e.kind, FX_CAST);
    EXPECT_EQ(e.aux, s);
    EXPECT_EQ(e.player, 0);
  }
  Arena a;
  a.player().aim_x = 0;
  a.rune(kFrostCone, 2);
  a.grid();
  cast_skill(a.w, 0, kFrostCone);
  EXPECT_EQ(a.w.events[0].a, 2);  // the rune form
  EXPECT_EQ(a.w.events[0].b, 0);  // not an echo
  EXPECT_EQ(a.last(FX_SKILL_LINE).a, kCx + px(220));
}

TEST(CastPhase, SharedNumbers) {
  EXPECT_EQ(floor_base(0, 6), 6);  // the town counts as floor 1
  EXPECT_EQ(floor_base(10, 6), 16);
  EXPECT_EQ(floor_base(10, 30), 84);
  EXPECT_EQ(floor_base(4000000000u, 30), INT32_MAX);
  EXPECT_EQ(floor_x(1), 4);
  EXPECT_EQ(floor_x(10), 11);
  EXPECT_EQ(rotate256(256, 0, 232, 108), (Vec2{232, 108}));
  EXPECT_EQ(rotate256(0, 256, 232, 108), (Vec2{-108, 232}));
  Arena a;
  EXPECT_EQ(echo_scaled(a.w, 6), 6);
  a.w.echo_power = 40;
  EXPECT_EQ(echo_scaled(a.w, 6), 2);
  EXPECT_EQ(echo_scaled(a.w, 1), 1);
}

TEST(CastPhase, TargetHelpers) {
  Arena a;
  const uint32_t far = a.mob(60, 0);
  const uint32_t near = a.mob(30, 5);
  const uint32_t side = a.mob(10, 30);
  a.grid();
  EXPECT_EQ(mobs_in_cone(a.w, kCx, kCy, 256, 0, 70, 181), (std::vector<uint32_t>{near, far}));
  EXPECT_EQ(mobs_on_segment(a.w, kCx, kCy, kCx + px(100), kCy, 256, 0, 23), (std::vector<uint32_t>{far, near}));
  EXPECT_EQ(mobs_on_segment(a.w, kCx, kCy, kCx + px(100), kCy, 256, 0, 30), (std::vector<uint32_t>{far, near, side}));
  // walk_line over 140 px with a wall 10 px ahead stops after two steps.
  testing::wall(a.w, 33, 32);  // from 528 px; the centre is 520 px
  a.player().x = kCx - px(2);
  EXPECT_EQ(walk_line(a.w, kCx - px(2), kCy, 256, 0, 140), (Vec2{kCx + px(6), kCy}));
  // A shoved boss stays; others move 24 px straight away.
  Arena b;
  const uint32_t boss = b.mob(40, 0, 11);
  const uint32_t mob = b.mob(30, 30);
  b.grid();
  push_cone(b.w, kCx, kCy, 256, 0);
  EXPECT_EQ(b.w.mobs.x[boss], kCx + px(40));
  EXPECT_EQ(b.w.mobs.x[mob], kCx + px(30) + 181 * 24);
  EXPECT_EQ(b.w.mobs.y[mob], kCy + px(30) + 181 * 24);
}

}  // namespace
}  // namespace zun

namespace zun {
namespace {

TEST(CastPhase, APressedSkillIsCastAndEchoedInItsTick) {
  test::Game g;
  PlayerSlot& s = g.slot(0);
  s.bar[0] = kSunder;
  g.w.classes[0].gems[0][kGemEcho] = 1;
  g.press(0, BTN_SKILL_1);
  size_t bar_casts = 0, echo_casts = 0;
  for (size_t i = 0; i < g.w.events.size(); ++i) {
    const GameEvent& e = g.w.events[i];
    if (e.kind != FX_CAST || e.tick != g.w.tick) continue;
    EXPECT_EQ(e.aux, kSunder);
    (e.b == 1 ? echo_casts : bar_casts) += 1;
  }
  EXPECT_EQ(bar_casts, 1u);
  EXPECT_EQ(echo_casts, 1u);
  EXPECT_EQ(g.w.echoes.count, 0);
  EXPECT_EQ(g.w.echo_power, 0);
}

}  // namespace
}  // namespace zun
