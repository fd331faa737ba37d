/*
 * Checks measure_pressure on small hand-built worlds, then checks that a running node stores the
 * same result after a tick. Live, awake mobs within 220 px count; each adds its unit direction
 * from the player, weighted by 1 - distance / 220. The length of that sum is the strength and its
 * heading is the direction, so mobs on opposite sides cancel. The table cases go through
 * world_with, which places mobs relative to player 2, while the node test compares against a fresh
 * measurement of the node's own world.
 */
#include "client/views/pressure.hpp"

#include <gtest/gtest.h>

#include "client/standin_fixture.hpp"

namespace zun {
namespace {

// World units per pixel; the radius of 56320 units in the cases is 220 * 256.
constexpr int32_t kPx = 256;

// The defaults describe a live, awake mob that is not winding up, so a case spells out only what
// it changes.
struct Mob {
  int32_t dx, dy;  // units from the player
  bool awake = true;
  uint8_t windup = 0;
  bool alive = true;
};

// A world whose only mobs are `mobs`, around player 2 standing at (px, py).
World world_with(const std::vector<Mob>& mobs, int32_t px = 1000 * kPx, int32_t py = 1000 * kPx) {
  SimConfig c;
  c.mob_count = 0;
  c.width_px = c.height_px = 2048;
  World w = create(c);
  // Replaces the table with one of exactly this length; every field the cases vary is then filled
  // in below.
  w.mobs = MobTable::with_len(mobs.size());
  w.players[2].x = px;
  w.players[2].y = py;
  size_t i = 0;
  for (const Mob& m : mobs) {
    // Added as unsigned because the wrap case overflows, which is undefined for signed integers.
    // With px at INT32_MIN + 100 and dx -201 the mob lands at INT32_MAX - 100.
    w.mobs.x[i] = int32_t(uint32_t(px) + uint32_t(m.dx));
    w.mobs.y[i] = int32_t(uint32_t(py) + uint32_t(m.dy));
    w.mobs.alive[i] = m.alive;
    w.mobs.awake[i] = m.awake;
    w.mobs.windup[i] = m.windup;
    ++i;
  }
  return w;
}

TEST(Pressure, CountsWeighsAndPointsTowardsTheAwakeMobsNear) {
  // The cases sit on the limits: 56320 units still counts with weight 0 while 56321 does not, and
  // a mob winding up touches at 33 px but not at 34. A mob exactly on the player has no direction
  // and is left out of the count. Two opposite mobs count as 2 yet give zero strength and a zero
  // direction.
  struct Case {
    const char* name;
    std::vector<Mob> mobs;
    int64_t count, touching;
    float strength, dir_x, dir_y;
    int32_t px = 1000 * kPx;
  } cases[] = {
      {"at the radius: weight 0", {{56320, 0}}, 1, 0, 0.0f, 0.0f, 0.0f},
      {"just outside the square", {{56321, 0}}, 0, 0, 0.0f, 0.0f, 0.0f},
      {"110 px right", {{110 * kPx, 0}}, 1, 0, 0.5f, 1.0f, 0.0f},
      {"110 px up", {{0, -110 * kPx}}, 1, 0, 0.5f, 0.0f, -1.0f},
      {"two opposite", {{50 * kPx, 0}, {-50 * kPx, 0}}, 2, 0, 0.0f, 0.0f, 0.0f},
      {"asleep beside", {{5 * kPx, 0, false}}, 0, 0, 0.0f, 0.0f, 0.0f},
      {"dead beside", {{5 * kPx, 0, true, 3, false}}, 0, 0, 0.0f, 0.0f, 0.0f},
      {"on the player", {{0, 0}}, 0, 0, 0.0f, 0.0f, 0.0f},
      {"200, 200 px: in the square, 283 px away", {{200 * kPx, 200 * kPx}}, 0, 0, 0.0f, 0.0f, 0.0f},
      {"winding up 33 px away", {{33 * kPx, 0, true, 5}}, 1, 1, 1.0f - 33.0f / 220.0f, 1.0f, 0.0f},
      {"winding up 34 px away", {{34 * kPx, 0, true, 5}}, 1, 0, 1.0f - 34.0f / 220.0f, 1.0f, 0.0f},
      {"20 px away, not winding up", {{-20 * kPx, 0}}, 1, 0, 1.0f - 20.0f / 220.0f, -1.0f, 0.0f},
      // Differences wrap in 32 bits: a mob across the wrap is 201 units away.
      {"across the 32-bit wrap", {{-201, 0}}, 1, 0, 1.0f - 201.0f / 56320.0f, -1.0f, 0.0f, INT32_MIN + 100},
  };
  for (const Case& c : cases) {
    const Pressure p = measure_pressure(world_with(c.mobs, c.px), 2);
    EXPECT_EQ(p.count, c.count) << c.name;
    EXPECT_EQ(p.touching, c.touching) << c.name;
    EXPECT_NEAR(p.strength, c.strength, 1e-6) << c.name;
    EXPECT_NEAR(p.dir_x, c.dir_x, 1e-6) << c.name;
    EXPECT_NEAR(p.dir_y, c.dir_y, 1e-6) << c.name;
  }
}

TEST(Pressure, StrengthIsTheLengthOfTheWeightedSum) {
  // 3-4-5 at 110 px (weight 1/2) plus 110 px right: sum (0.5 + 0.3, 0.4), not divided by the count.
  const Pressure p = measure_pressure(world_with({{66 * kPx, 88 * kPx}, {110 * kPx, 0}}), 2);
  EXPECT_EQ(p.count, 2);
  // About 0.894; dividing by the two mobs would give 0.447 and fail.
  const float len = std::sqrt(0.8f * 0.8f + 0.4f * 0.4f);
  EXPECT_NEAR(p.strength, len, 1e-6);
  EXPECT_NEAR(p.dir_x, 0.8f / len, 1e-6);
  EXPECT_NEAR(p.dir_y, 0.4f / len, 1e-6);
}

using PressureNode = LinkedEngine;

TEST_F(PressureNode, TheLocalPlayerIsMeasuredAfterEachTick) {
  standin::ObjectPtr o = ready_node({{"mob_count", standin::Value::integer(300)}});
  Horde& h = horde(o);
  EXPECT_EQ(h.last_pressure.count, 0);  // before the first tick
  EXPECT_EQ(h.last_pressure.strength, 0.0f);
  for (int f = 0; f < 3; ++f) engine.physics_process(o, 1.0 / 30);
  World& w = *h.solo()->world;
  // Put mobs next to the player, awake, and measure with the next tick.
  for (size_t i = 0; i < 4; ++i) {
    w.mobs.alive[i] = 1;
    w.mobs.awake[i] = 1;
    // The four mobs stand 30, 40, 50 and 60 px to the right, far enough inside 220 px to stay in
    // range when the tick moves them.
    w.mobs.x[i] = w.players[0].x + int32_t(30 + 10 * i) * kPx;
    w.mobs.y[i] = w.players[0].y;
  }
  engine.physics_process(o, 1.0 / 30);
  // Measures the world as the tick left it, so the stored value matches only if the node measures
  // after stepping. Others of the 300 mobs may be near too, hence "at least 4" below.
  const Pressure want = measure_pressure(w, 0);
  EXPECT_GE(want.count, 4);
  EXPECT_EQ(h.last_pressure.count, want.count);
  EXPECT_EQ(h.last_pressure.touching, want.touching);
  // Exact equality is fair here: both values come from the same measurement of the same state.
  EXPECT_EQ(h.last_pressure.strength, want.strength);
  engine.destroy(o);
}

}  // namespace
}  // namespace zun
