// The boss view through the stand-in engine: the bar, the hazards, names and titles, the constants and
// the debug set-up of a fight.
#include <gtest/gtest.h>

#include "view_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

constexpr size_t kRow = 3;
constexpr int32_t kCentre = 32 * 4096 + 2048;  // the middle of tile 32

class BossView : public ViewTest {
 protected:
  // A solo game on an open 64 x 64 floor whose boss (row 3, a sleeping Ember Tyrant) stands at the middle
  // of tile (32, 32); every other mob is dead.
  World& boss_floor(uint8_t tier = 2) {
    World& w = solo(12);
    w.floor = 5;
    w.grid = TileGrid::filled(64, 64, kTileFloor);
    w.floor_info.objective.boss_mode = tier;
    w.floor_info.objective.target_rows[0] = kRow;
    w.boss = BossState{};
    MobTable& t = w.mobs;
    for (size_t i = 0; i < t.len(); ++i) t.alive[i] = 0;
    t.kind[kRow] = BOSS_EMBER_TYRANT;
    t.alive[kRow] = 1;
    t.awake[kRow] = 0;
    t.hp[kRow] = 800;
    t.x[kRow] = t.prev_x[kRow] = t.y[kRow] = t.prev_y[kRow] = kCentre;
    return w;
  }
  std::vector<float> info() { return call(node, "boss_info").f32; }
};

TEST_F(BossView, InfoWhileAliveAndAfterDeath) {
  World& w = boss_floor();
  MobTable& t = w.mobs;
  t.prev_x[kRow] = 2560;
  t.x[kRow] = 5120;
  t.prev_y[kRow] = t.y[kRow] = -1280;
  // Not woken yet: the fight fields are clear.
  engine.set_interpolation_fraction(0.5);
  EXPECT_EQ(info(), (std::vector<float>{1, 12, 2, 800, 0, 0, 15, -5, 0, 0, 0, 50}));
  t.awake[kRow] = 1;
  w.boss.max_hp = 1000;
  w.boss.second_phase = 1;
  w.boss.move = BOSS_MOVE_SPIT_FAN;
  w.boss.move_tick = 12;
  EXPECT_EQ(info(), (std::vector<float>{1, 12, 2, 800, 1000, 1, 15, -5, 7, 12, 1, 50}));
  t.hp[kRow] = -40;
  EXPECT_EQ(info()[3], 0.0f);
  t.alive[kRow] = 0;  // slain, and the floor still names the row
  EXPECT_EQ(info(), (std::vector<float>{0, 12, 2, 0, 1000, 1, 15, -5, 0, 12, 0, 50}));
  t.alive[kRow] = 1;
  t.kind[kRow] = 3;  // a row that is no boss kind is not a living boss
  EXPECT_EQ(info(), (std::vector<float>{0, 3, 2, 0, 1000, 1, 15, -5, 0, 12, 0, 50}));
}

TEST_F(BossView, AHeraldHasNoPhaseThreshold) {
  boss_floor(1);
  engine.set_interpolation_fraction(0.0);
  const std::vector<float> r = info();
  ASSERT_EQ(r.size(), 12u);
  EXPECT_EQ(r[2], 1.0f);
  EXPECT_EQ(r[11], 0.0f);
}

TEST_F(BossView, InfoIsEmptyWithoutABossFloor) {
  World& w = boss_floor();
  EXPECT_EQ(info().size(), 12u);
  w.floor = 0;
  EXPECT_TRUE(info().empty());
  w.floor = 5;
  w.config.open_field = 1;
  EXPECT_TRUE(info().empty());
  w.config.open_field = 0;
  w.floor_info.objective.boss_mode = 0;
  EXPECT_TRUE(info().empty());
  w.floor_info.objective.boss_mode = 2;
  w.floor_info.objective.target_rows[0] = uint16_t(w.mobs.len());
  EXPECT_TRUE(info().empty());
  const standin::ObjectPtr none = idle();
  EXPECT_TRUE(call(none, "boss_info").f32.empty());
  EXPECT_TRUE(call(none, "boss_hazards").f32.empty());
}

TEST_F(BossView, HazardsFillTowardsTheirBlast) {
  World& w = boss_floor();
  auto& z = w.boss.hazards;
  z[2] = {2560, -512, 5120, 1024, 30, 256, 0, kHazardRing, 10, 20, 0};
  z[5] = {0, 0, 256, 0, 0, 0, 0, kHazardDisc, 1, 0, 0};  // a total of 0 counts as 1
  z[7] = {0, 0, 0, 0, 0, 0, -256, kHazardLine, 5, 0, 0};
  z[9] = {0, 0, 0, 0, 0, 0, 0, kHazardRise, 3, 4, 6};
  engine.set_interpolation_fraction(0.5);
  std::vector<float> r = call(node, "boss_hazards").f32;
  const std::vector<float> want = {
      1, 10, -2, 20, 4, 1, 0, 0.5249999761581421f, 10,  //
      0, 0, 0, 1, 0, 0, 0, 0.5f, 1,                     //
      2, 0, 0, 0, 0, 0, -1, 0, 5,                       // clamped at 0
      3, 0, 0, 0, 0, 0, 0, 0.375f, 3,
  };
  EXPECT_EQ(r, want);
  engine.set_interpolation_fraction(1.0);
  r = call(node, "boss_hazards").f32;
  EXPECT_EQ(r[9 + 7], 1.0f);
  // Neither the tier nor the open-field flag is looked at, but the town shows none.
  w.floor_info.objective.boss_mode = 0;
  EXPECT_EQ(call(node, "boss_hazards").f32.size(), 36u);
  w.floor = 0;
  EXPECT_TRUE(call(node, "boss_hazards").f32.empty());
}

TEST_F(BossView, NamesAndTitlesWithOrWithoutAGame) {
  struct Case {
    int64_t kind, tier;
    const char* name;
    const char* title;
  } cases[] = {
      {10, 1, "Bone Herald", "Herald of the Gravewright"},
      {10, 2, "The Gravewright", "Who Stacks the Dead"},
      {3, 2, "The Gravewright", "Who Stacks the Dead"},
      {266, 1, "Bone Herald", "Herald of the Gravewright"},  // the low byte is 10
      {11, 1, "Bog Matron", "Spawn of the Mire"},
      {11, 0, "The Mire Queen", "Who Sings Under the Bog"},
      {12, 1, "Cinder Hound", "Whelp of the Furnace"},
      {12, 2, "The Ember Tyrant", "Who Burns the Stair"},
      {12, 0, "The Ember Tyrant", "Who Burns the Stair"},
      {12, 5, "The Ember Tyrant", "Who Burns the Stair"},
      {-1, 2, "The Ember Tyrant", "Who Burns the Stair"},  // the low byte is 255
      {13, 257, "The Ember Tyrant", "Who Burns the Stair"},
  };
  solo(0);
  for (standin::ObjectPtr o : {idle(), node})
    for (const Case& c : cases) {
      const std::vector<Value> args = {Value::integer(c.kind), Value::integer(c.tier)};
      EXPECT_EQ(call(o, "boss_name", args).s, c.name) << c.kind << " " << c.tier;
      EXPECT_EQ(call(o, "boss_title", args).s, c.title) << c.kind << " " << c.tier;
    }
}

TEST_F(LinkedEngine, BossConstantsCloseTheList) {
  const auto& c = engine.find_class("Horde")->constants;
  const std::pair<const char*, int64_t> want[] = {
      {"BOSS_MOVE_LEAP", 8},   {"BOSS_MOVE_ROAR", 1},  {"BOSS_MOVE_GORE", 12},    {"BOSS_MOVE_SPIT_FAN", 7},
      {"BOSS_MOVE_SPIT_RING", 10}, {"BOSS_MOVE_RAISE", 4}, {"BOSS_MOVE_BROOD", 9}, {"BOSS_GRAVEWRIGHT", 10},
      {"BOSS_MIRE_QUEEN", 11}, {"BOSS_EMBER_TYRANT", 12},
  };
  ASSERT_GE(c.size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(c[c.size() - 10 + i].name, want[i].first);
    EXPECT_EQ(c[c.size() - 10 + i].value, want[i].second);
  }
}

TEST_F(BossView, TurnAndFall) {
  World& w = boss_floor();
  w.boss.max_hp = 1000;
  call(node, "debug_boss", {Value::string("turn"), Value::integer(0)});
  EXPECT_EQ(w.mobs.hp[kRow], 450);
  w.mobs.hp[kRow] = 1200;  // above the recorded max
  call(node, "debug_boss", {Value::string("turn"), Value::integer(0)});
  EXPECT_EQ(w.mobs.hp[kRow], 540);
  ASSERT_TRUE(horde(node).replay_base.has_value());
  EXPECT_TRUE(horde(node).solo()->log.empty());
  call(node, "debug_boss", {Value::string("fall"), Value::integer(0)});
  EXPECT_EQ(w.mobs.alive[kRow], 0);
  // With the boss dead nothing applies.
  call(node, "debug_boss", {Value::string("face"), Value::integer(20)});
  EXPECT_NE(w.players[0].x, kCentre - 20 * 256);
}

TEST_F(BossView, UnknownActionsAndOtherGamesDoNothing) {
  World& w = boss_floor();
  const int32_t x = w.players[0].x;
  for (const char* a : {"FACE", "face ", "fade", "Turn", "", "fall!"}) {
    call(node, "debug_boss", {Value::string(a), Value::integer(10)});
    EXPECT_EQ(w.players[0].x, x) << a;
    EXPECT_EQ(w.mobs.hp[kRow], 800) << a;
    EXPECT_EQ(w.mobs.alive[kRow], 1) << a;
    EXPECT_FALSE(horde(node).replay_base.has_value()) << a;
    EXPECT_EQ(horde(node).solo()->log.size(), 1u) << a;
  }
  // A hosting node's world is left alone.
  World& hw = hosting(0);
  hw.floor = 5;
  hw.floor_info.objective.boss_mode = 2;
  hw.floor_info.objective.target_rows[0] = 0;
  hw.mobs.kind[0] = BOSS_GRAVEWRIGHT;
  hw.mobs.alive[0] = 1;
  hw.mobs.hp[0] = 100;
  hw.boss.max_hp = 100;
  call(host, "debug_boss", {Value::string("turn"), Value::integer(0)});
  EXPECT_EQ(hw.mobs.hp[0], 100);
}

TEST_F(BossView, FaceFindsAClearSide) {
  World& w = boss_floor();
  const PlayerSlot& s = w.players[0];
  // Up to 3 px no tile is tested: always to the left.
  w.grid.tiles[w.grid.index(31, 32)] = kTileWall;
  call(node, "debug_boss", {Value::string("face"), Value::integer(3)});
  EXPECT_EQ(s.x, kCentre - 768);
  EXPECT_EQ(s.prev_x, kCentre - 768);
  EXPECT_EQ(s.y, kCentre);
  // Walls left and right, free below: the player lands below.
  w.grid.tiles[w.grid.index(33, 32)] = kTileWall;
  call(node, "debug_boss", {Value::string("face"), Value::integer(40)});
  EXPECT_EQ(s.x, kCentre);
  EXPECT_EQ(s.y, kCentre + 40 * 256);
  EXPECT_EQ(s.prev_y, s.y);
  // Below blocked too: above; then the first diagonal.
  w.grid.tiles[w.grid.index(32, 33)] = kTileWall;
  call(node, "debug_boss", {Value::string("face"), Value::integer(40)});
  EXPECT_EQ(s.y, kCentre - 40 * 256);
  w.grid.tiles[w.grid.index(32, 31)] = kTileWall;
  call(node, "debug_boss", {Value::string("face"), Value::integer(40)});
  EXPECT_EQ(s.x, kCentre - 40 * 181);
  EXPECT_EQ(s.y, kCentre + 40 * 181);
  EXPECT_EQ(w.mobs.awake[kRow], 1);
  EXPECT_EQ(w.revive_guard[0], w.tick + 18000);
}

TEST_F(BossView, FaceClearsTheGroundAroundThePlayer) {
  World& w = boss_floor();
  MobTable& t = w.mobs;
  const int32_t px = 100, lx = kCentre - px * 256;
  auto put = [&](size_t i, int32_t dx, int32_t dy) {
    t.alive[i] = 1;
    t.x[i] = lx + dx;
    t.y[i] = kCentre + dy;
  };
  put(0, 66560, 0);       // 260 px: cleared
  put(1, 66561, 0);       // just outside
  put(2, 47000, 47000);   // diagonal, inside
  put(4, 47100, 47100);   // diagonal, outside
  put(5, int32_t(-2e9) - lx, 0);
  call(node, "debug_boss", {Value::string("face"), Value::integer(px)});
  ASSERT_EQ(w.players[0].x, lx);
  const uint8_t want[] = {0, 1, 0, 1, 1, 1};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(t.alive[i], want[i]) << i;  // row 3 is the boss
}

// Huge distances: the walk ends at the grid's edge, the placement wraps at 32 bits, and the player stays
// on the grid.
TEST_F(BossView, FaceWithAnyDistance) {
  World& w = boss_floor();
  const PlayerSlot& s = w.players[0];
  struct Case {
    int32_t px;
    int32_t x, y;
  } cases[] = {
      {INT32_MAX, kCentre + 256, kCentre},  // no side is clear that far: left, wrapped to 1 px right
      {16777217, kCentre - 256, kCentre},   // 2^24 + 1 px wraps to 1 px left
      {-8, kCentre + 8 * 256, kCentre},
      {INT32_MIN, kCentre, kCentre},
  };
  for (const Case& c : cases) {
    call(node, "debug_boss", {Value::string("face"), Value::integer(c.px)});
    EXPECT_EQ(s.x, c.x) << c.px;
    EXPECT_EQ(s.y, c.y) << c.px;
  }
  MobTable& t = w.mobs;
  t.x[kRow] = t.prev_x[kRow] = 256;  // 1 px from the left edge
  call(node, "debug_boss", {Value::string("face"), Value::integer(3)});
  EXPECT_EQ(s.x, 0);
  t.x[kRow] = 64 * 4096 - 256;
  call(node, "debug_boss", {Value::string("face"), Value::integer(-3)});
  EXPECT_EQ(s.x, 64 * 4096 - 1);
}

}  // namespace
}  // namespace zun
