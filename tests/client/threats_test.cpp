// Threat marks through the stand-in engine: spits, the charging kind's wind-up and charge, elites.
#include <gtest/gtest.h>

#include "view_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

constexpr uint8_t kCharger = 9;

class ThreatMarks : public ViewTest {
 protected:
  // A solo world with no spit in flight and every mob plain, asleep and still.
  World& quiet() {
    World& w = solo(12);
    w.spits = {};
    MobTable& t = w.mobs;
    for (size_t i = 0; i < t.len(); ++i) {
      t.kind[i] = 0;
      t.elite[i] = t.windup[i] = t.charge[i] = 0;
      t.alive[i] = 1;
      t.prev_x[i] = t.x[i];
      t.prev_y[i] = t.y[i];
    }
    return w;
  }
  std::vector<float> marks() { return call(node, "mob_marks").f32; }
};

TEST_F(ThreatMarks, NothingToMark) {
  quiet();
  EXPECT_TRUE(marks().empty());
  const standin::ObjectPtr none = idle();
  EXPECT_EQ(call(none, "mob_marks").type, standin::TYPE_PACKED_FLOAT32_ARRAY);
  EXPECT_TRUE(call(none, "mob_marks").f32.empty());
}

TEST_F(ThreatMarks, SpitsFlyFromOneStepBack) {
  World& w = quiet();
  auto spit = [&](size_t i, int32_t x, int32_t y, int32_t vx, int32_t vy, uint8_t life) {
    w.spits.x[i] = x;
    w.spits.y[i] = y;
    w.spits.vx[i] = vx;
    w.spits.vy[i] = vy;
    w.spits.life[i] = life;
  };
  spit(5, 2560, 5120, 1280, -256, 54);
  spit(2, 0, 0, -256, 0, 27);
  spit(9, 777, 777, 1, 1, 0);  // free
  engine.set_interpolation_fraction(0.0);
  EXPECT_EQ(marks(), (std::vector<float>{0, 1, 0, -1, 0, 0.5f,  //
                                         0, 5, 21, 5, -1, 1}));
  engine.set_interpolation_fraction(0.5);
  EXPECT_EQ(marks(), (std::vector<float>{0, 0.5f, 0, -1, 0, 0.5f,  //
                                         0, 7.5f, 20.5f, 5, -1, 1}));
}

TEST_F(ThreatMarks, ChargerProgressAndEliteBits) {
  World& w = quiet();
  MobTable& t = w.mobs;
  auto place = [&](size_t i, uint8_t kind, uint8_t windup, uint8_t charge, uint8_t elite) {
    t.kind[i] = kind;
    t.windup[i] = windup;
    t.charge[i] = charge;
    t.elite[i] = elite;
    t.prev_x[i] = 256 * int32_t(i);
    t.x[i] = t.prev_x[i] + 512;
    t.prev_y[i] = t.y[i] = -256;
    t.charge_dx[i] = 256;
    t.charge_dy[i] = -128;
    t.awake[i] = 1;
  };
  place(0, kCharger, 21, 0, 0);
  place(1, kCharger, 1, 0, 0);
  place(2, kCharger, 5, 10, 0);  // charging, whatever the wind-up
  place(3, kCharger, 21, 0, ELITE_FAST | 1);
  place(4, 3, 21, 0, 0);        // another kind's wind-up is no charge mark
  place(5, kCharger, 0, 0, ELITE_ENRAGED | ELITE_SHIELDED | 1);
  t.awake[5] = 0;
  place(6, kCharger, 21, 0, ELITE_FAST | 1);
  t.alive[6] = 2;  // only an alive flag of 1 counts
  place(7, kCharger, 0, 0, 0);
  engine.set_interpolation_fraction(0.5);
  const std::vector<float> want = {
      1, 1, -1, 1, -0.5f, 0,                        //
      1, 2, -1, 1, -0.5f, 1.0f - 1.0f / 21.0f,       //
      1, 3, -1, 1, -0.5f, 2,                        //
      1, 4, -1, 1, -0.5f, 0,                        // the charge mark, then the elite mark
      2, 4, -1, ELITE_FAST | 1, 1, kCharger,         //
      2, 6, -1, ELITE_ENRAGED | ELITE_SHIELDED | 1, 0, kCharger,
  };
  EXPECT_EQ(marks(), want);
}

}  // namespace
}  // namespace zun
