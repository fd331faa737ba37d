#include <gtest/gtest.h>

#include <vector>

#include "sim/class/class_tables.hpp"
#include "sim/player/movement.hpp"

namespace zun {
namespace {

constexpr int32_t kMid = tile_centre(20);

// An open 40 x 40 floor; the player starts in the middle of tile (20, 20).
struct Field {
  TileGrid grid = TileGrid::filled(40, 40, kTileFloor);
  PlayerSlot s;
  DerivedStats stats;

  Field() {
    s.present = true;
    s.x = kMid;
    s.y = kMid;
    s.hp = s.max_hp = 100;
    s.aim_x = 127;
    s.dodge_charges = 2;
  }
  void set(int32_t tx, int32_t ty, uint8_t v) { grid.tiles[grid.index(tx, ty)] = v; }
  AttackIntent tick(PlayerInput in, uint16_t pressed = 0) { return step_player(s, grid, in, pressed, stats); }
};

PlayerInput stick(int8_t x, int8_t y) {
  PlayerInput in;
  in.move_x = x;
  in.move_y = y;
  return in;
}

struct StickCase {
  int8_t x, y;
  int32_t move_pct;
  uint8_t charge;
  int32_t dx, dy;
};

TEST(PlayerMove, StickSpeedFigures) {
  // v = ((130 s + 13000) / 100) * 256 / 30: 1109 at s = 0, 665 at s = -40, 1331 at s = 20.
  const StickCase cases[] = {
      {127, 0, 0, 0, 1109, 0},     {-127, 0, 0, 0, -1109, 0},  {0, 127, 0, 0, 0, 1109},
      {127, 127, 0, 0, 785, 785},  // scaled to (90, 90) first: 90 * 1109 / 127
      {90, 0, 0, 0, 785, 0},       {0, -90, 0, 0, 0, -785},
      {127, 0, 0, 3, 665, 0},      // charging a weapon: speed value 40 lower
      {127, 0, 20, 0, 1331, 0},    {127, 0, 40, 5, 1109, 0},
      {0, 0, 0, 0, 0, 0},
  };
  for (const StickCase& c : cases) {
    Field f;
    f.stats.move_pct = c.move_pct;
    f.s.charge = c.charge;
    const int32_t x0 = f.s.x, y0 = f.s.y;
    f.tick(stick(c.x, c.y));
    EXPECT_EQ(f.s.x - x0, c.dx) << int(c.x) << "," << int(c.y) << " pct " << c.move_pct;
    EXPECT_EQ(f.s.y - y0, c.dy) << int(c.x) << "," << int(c.y) << " pct " << c.move_pct;
  }
}

TEST(PlayerMove, DodgeMoves78PixelsOverSixTicksThenTheStickResumes) {
  Field f;
  const int32_t x0 = f.s.x;
  std::vector<int32_t> steps;
  for (int t = 0; t < 8; ++t) {
    const int32_t before = f.s.x;
    f.tick(stick(127, 0), t == 0 ? BTN_DODGE : 0);
    steps.push_back(f.s.x - before);
    if (t == 0) {
      EXPECT_EQ(f.s.dodge_ticks, 5);  // the phase's dodge-started test
      EXPECT_EQ(f.s.untouchable, 8);
      EXPECT_EQ(f.s.dodge_charges, 1);
    }
  }
  EXPECT_EQ(steps, (std::vector<int32_t>{3328, 3328, 3328, 3328, 3328, 3328, 1109, 1109}));
  EXPECT_EQ(f.s.x - x0 - 2 * 1109, 78 * 256);
  EXPECT_EQ(f.s.untouchable, 1);  // 8 on the first tick, one less each tick after
}

TEST(PlayerMove, DodgeDirection) {
  {  // the stick at rest: along the kept aim
    Field f;
    f.s.aim_x = 0;
    f.s.aim_y = -5;
    f.tick(stick(0, 0), BTN_DODGE);
    EXPECT_EQ(f.s.dodge_dx, 0);
    EXPECT_EQ(f.s.dodge_dy, -256);
    EXPECT_EQ(f.s.y, kMid - 3328);
  }
  {  // the stick wins over the aim
    Field f;
    f.tick(stick(0, 3), BTN_DODGE);
    EXPECT_EQ(f.s.dodge_dy, 256);
    EXPECT_EQ(f.s.dodge_dx, 0);
  }
  {  // neither: no dodge and no charge spent
    Field f;
    f.s.aim_x = 0;
    f.s.aim_y = 0;
    f.tick(stick(0, 0), BTN_DODGE);
    EXPECT_EQ(f.s.dodge_ticks, 0);
    EXPECT_EQ(f.s.dodge_charges, 2);
    EXPECT_EQ(f.s.dodge_refill, 0);
    EXPECT_EQ(f.s.untouchable, 0);
  }
  {  // the keystone that forbids dodging drops the press
    Field f;
    f.stats.no_dodge = true;
    f.tick(stick(127, 0), BTN_DODGE);
    EXPECT_EQ(f.s.dodge_charges, 2);
    EXPECT_EQ(f.s.x, kMid + 1109);
  }
}

TEST(PlayerMove, DodgeRefillSequence) {
  // Two dodges empty both charges; the first refill starts with the first dodge (45 ticks), the second
  // only once the first charge is back.
  Field f;
  std::vector<uint8_t> charges(100);
  for (int t = 1; t < 100; ++t) {
    const uint16_t pressed = (t == 1 || t == 4 || t == 7) ? BTN_DODGE : 0;  // tick 4: still dodging
    f.tick(stick(0, 0), pressed);
    charges[t] = f.s.dodge_charges;
    if (t == 1) {
      EXPECT_EQ(f.s.dodge_refill, 45);
    }
    if (t == 7) {
      EXPECT_EQ(f.s.dodge_refill, 39);  // the second dodge does not restart the count
    }
  }
  for (int t = 1; t < 7; ++t) EXPECT_EQ(charges[t], 1) << t;
  for (int t = 7; t < 46; ++t) EXPECT_EQ(charges[t], 0) << t;
  for (int t = 46; t < 91; ++t) EXPECT_EQ(charges[t], 1) << t;
  for (int t = 91; t < 100; ++t) EXPECT_EQ(charges[t], 2) << t;
}

TEST(PlayerMove, DodgeCancelsADashAndCanTrimCooldowns) {
  Field f;
  f.s.dash_ticks = 4;
  f.s.dash_dx = 256;
  f.s.cooldowns = {100, 20, 0, 31};
  f.stats.dodge_trims_cooldowns = true;
  f.tick(stick(0, 127), BTN_DODGE);
  EXPECT_EQ(f.s.dash_ticks, 0);
  EXPECT_EQ(f.s.x, kMid);
  EXPECT_EQ(f.s.y, kMid + 3328);
  // Class 0: the skill buttons do not count the cooldowns down, so only the trim shows.
  EXPECT_EQ(f.s.cooldowns, (std::array<uint16_t, 4>{70, 0, 0, 1}));
}

struct SlideCase {
  const char* what;
  int32_t dx, dy;
  std::vector<std::array<int32_t, 3>> cells;  // tile x, tile y, value
  int32_t want_dx, want_dy;
};

TEST(PlayerMove, SlideMove) {
  // From the centre of tile (20, 20), moving 16 px diagonally into tile (21, 21).
  const int32_t d = 4096;
  const SlideCase cases[] = {
      {"free", d, d, {}, d, d},
      {"corner: x part onto a free cell", d, d, {{21, 21, 1}}, d, 0},
      {"x cell not exactly free: y part onto a non-wall cell", d, d, {{21, 21, 1}, {21, 20, 2}, {20, 21, 2}}, 0, d},
      {"x cell a wall: y part", d, d, {{21, 21, 1}, {21, 20, 1}}, 0, d},
      {"both blocked", d, d, {{21, 21, 1}, {21, 20, 1}, {20, 21, 1}}, 0, 0},
      {"a non-wall cell takes the whole move", d, d, {{21, 21, 2}}, d, d},
  };
  for (const SlideCase& c : cases) {
    TileGrid g = TileGrid::filled(40, 40, kTileFloor);
    for (const auto& cell : c.cells) g.tiles[g.index(cell[0], cell[1])] = static_cast<uint8_t>(cell[2]);
    const Vec2 p = slide_move(g, kMid, kMid, c.dx, c.dy);
    EXPECT_EQ(p.x - kMid, c.want_dx) << c.what;
    EXPECT_EQ(p.y - kMid, c.want_dy) << c.what;
  }
}

TEST(PlayerMove, SlideMoveClampsToTheMapMargin) {
  const TileGrid g = TileGrid::filled(4, 3, kTileFloor);
  EXPECT_EQ(slide_move(g, 300, 300, -5000, -5000), (Vec2{256, 256}));
  EXPECT_EQ(slide_move(g, 16000, 12000, 5000, 5000), (Vec2{4 * 4096 - 256, 3 * 4096 - 256}));
}

TEST(PlayerMove, DashTarget) {
  TileGrid g = TileGrid::filled(40, 40, kTileFloor);
  g.tiles[g.index(22, 20)] = kTileWall;
  const int32_t c = kMid;
  // Walking stops before the wall tile that starts at x = 22 * 4096: the last 4 px step short of it.
  const Vec2 walk = dash_target(g, 0, c, c, 256, 0, 200, true);
  EXPECT_EQ(walk.y, c);
  EXPECT_LT(walk.x, 22 * 4096);
  EXPECT_GE(walk.x, 22 * 4096 - 1024);
  EXPECT_EQ((walk.x - c) % 1024, 0);
  EXPECT_EQ(dash_target(g, 0, c, c, 0, 256, 10, true), (Vec2{c, c + 2 * 1024}));  // 10 px: two steps
  EXPECT_EQ(dash_target(g, 0, c, c, 0, 256, 3, true), (Vec2{c, c}));
  // Jumping ignores walls and clamps into the map.
  EXPECT_EQ(dash_target(g, 0, c, c, 256, 0, 40, false), (Vec2{c + 40 * 256, c}));
  EXPECT_EQ(dash_target(g, 0, c, c, -256, 0, 1000, false), (Vec2{256, c}));
  // A replayed echo never moves its player.
  EXPECT_EQ(dash_target(g, 50, c, c, 256, 0, 40, false), (Vec2{c, c}));
}

// ---- Skill buttons --------------------------------------------------------------------------------

struct Caster : Field {
  Caster(uint8_t skill) {
    s.reset_class();  // class 1, full resource
    s.bar[0] = skill;
  }
};

TEST(SkillButtons, PressedOnCooldownIsCastOnTheFirstOfTheNextFiveTicksWhenReady) {
  // The press tick and five more are tried; the cooldown counts down before each try.
  for (uint16_t cd : {1, 2, 6, 7}) {
    Caster f(kWhirlwind);
    f.s.cooldowns[0] = cd;
    int cast_at = -1;
    for (int t = 0; t < 10; ++t) {
      f.tick(stick(0, 0), t == 0 ? BTN_SKILL_1 : 0);
      if (f.s.cast_mask & 1) {
        EXPECT_EQ(cast_at, -1);
        cast_at = t;
      }
    }
    EXPECT_EQ(cast_at, cd <= 6 ? cd - 1 : -1) << cd;
  }
}

TEST(SkillButtons, CostCooldownAndRegeneration) {
  Caster f(kWhirlwind);  // 30 points, 150 ticks
  f.s.resource = 5000;
  f.s.links[0] = kSunder;  // half its 30 points; cooldown max(150, 180 / 2)
  f.stats.skill_cost_pct = 200;
  f.stats.slot_cost_pct = {50, 100, 100, 100};
  f.stats.cooldown_pct = 80;
  f.stats.slot_cooldown_pct = {100, 100, 100, 100};
  f.tick(stick(0, 0), BTN_SKILL_1);
  // Regeneration 33 first; cost (30 * 200 + 30 * 200 / 2) * 50 / 100 = 4500; cooldown 150 * 80 / 100.
  EXPECT_EQ(f.s.cast_mask, 1);
  EXPECT_EQ(f.s.resource, 5000 + 33 - 4500);
  EXPECT_EQ(f.s.cooldowns[0], 120);
  EXPECT_EQ(f.s.press_buffer[0], 0);
}

TEST(SkillButtons, ShortResourceKeepsTheBufferAndRetries) {
  Caster f(kWhirlwind);
  f.s.resource = 3000 - 33 * 3;  // reaches 3000 on the third tick
  for (int t = 0; t < 3; ++t) {
    f.tick(stick(0, 0), t == 0 ? BTN_SKILL_1 : 0);
    EXPECT_EQ(f.s.cast_mask, t == 2 ? 1 : 0) << t;
  }
  EXPECT_EQ(f.s.resource, 0);
}

TEST(SkillButtons, EmptyOrPassiveSlotsAndClasslessPlayers) {
  Caster f(kBloodlust);  // a passive: never cast
  f.s.bar[1] = kNoSkill;
  f.s.press_buffer[1] = 4;
  f.tick(stick(0, 0), BTN_SKILL_1 | BTN_SKILL_2);
  EXPECT_EQ(f.s.cast_mask, 0);
  EXPECT_EQ(f.s.press_buffer[0], 6);
  EXPECT_EQ(f.s.press_buffer[1], 0);
  EXPECT_EQ(f.s.resource, 10000);

  Caster none(kWhirlwind);
  none.s.class_id = 0;
  none.s.resource = 10;
  none.s.cooldowns = {5, 5, 5, 5};
  none.tick(stick(0, 0), BTN_SKILL_1);
  EXPECT_EQ(none.s.resource, 10);
  EXPECT_EQ(none.s.cooldowns[0], 5);
  EXPECT_EQ(none.s.press_buffer[0], 0);
}

TEST(SkillButtons, ResourceGainFromAHitShowsTenTicksLater) {
  Caster f(kNoSkill);
  f.s.resource = 0;
  f.s.resource_queue.back() += 500;  // a hit taken
  for (int t = 1; t <= 10; ++t) {
    f.tick(stick(0, 0));
    EXPECT_EQ(f.s.resource, 33 * t + (t == 10 ? 500 : 0)) << t;
  }
}

TEST(SkillButtons, ChargeDashesHundredFortyPixels) {
  Caster f(kCharge);
  f.s.aim_x = 0;
  f.s.aim_y = 0;  // no aim: along +x
  const int32_t x0 = f.s.x;
  f.tick(stick(0, 0), BTN_SKILL_1);
  EXPECT_EQ(f.s.x - x0, 20 * 256);
  EXPECT_EQ(f.s.dash_ticks, 6);
  EXPECT_EQ(f.s.untouchable, 9);
  for (int t = 0; t < 8; ++t) f.tick(stick(0, 0));
  EXPECT_EQ(f.s.x - x0, 140 * 256);
  EXPECT_EQ(f.s.y, kMid);
}

TEST(SkillButtons, InstantSelfEffectsFollowTheRuneForm) {
  struct Case {
    uint8_t skill, rune;
    uint8_t bloodrage, hidden;
  };
  // Timers are set after this tick's countdown, so they show their full value.
  const Case cases[] = {{kBloodrage, 0, 180, 0}, {kBloodrage, 2, 255, 0}, {kVanish, 0, 0, 75},
                        {kVanish, 1, 0, 150},    {kSmokeBomb, 0, 0, 60}};
  for (const Case& c : cases) {
    Caster f(c.skill);
    f.stats.rune_forms = u128{c.rune} << (2 * c.skill);
    f.tick(stick(0, 0), BTN_SKILL_1);
    EXPECT_EQ(f.s.bloodrage, c.bloodrage) << int(c.skill) << " rune " << int(c.rune);
    EXPECT_EQ(f.s.hidden, c.hidden) << int(c.skill) << " rune " << int(c.rune);
  }
}

TEST(SkillButtons, ShadowstepStopsBeforeAWall) {
  for (uint8_t rune : {0, 1}) {
    Caster f(kShadowstep);
    f.stats.rune_forms = u128{rune} << (2 * kShadowstep);
    f.tick(stick(0, 0), BTN_SKILL_1);
    // Open floor: 32 steps of 4 px, or 65 with rune I.
    EXPECT_EQ(f.s.x - kMid, (rune == 1 ? 65 : 32) * 1024);
    EXPECT_EQ(f.s.untouchable, 12);
    EXPECT_EQ(f.s.hidden, 30);
  }
  Caster f(kShadowstep);
  f.set(23, 20, kTileWall);  // starts 40 px ahead of the tile centre
  f.tick(stick(0, 0), BTN_SKILL_1);
  EXPECT_EQ(f.s.x, kMid + 9 * 1024);  // 36 px: the next step lands at the wall's edge
}

}  // namespace
}  // namespace zun
