// Weapon shapes: the table's shapes widened by multishot, with clamped kinds and steps.
#include <gtest/gtest.h>

#include "view_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

class WeaponShape : public ViewTest {};

TEST_F(WeaponShape, FromTheTableWithClampsAndAnyMultishot) {
  struct Case {
    int64_t kind, step;
    int32_t multishot;
    std::vector<float> shape;
  } cases[] = {
      {1, 2, 0, {0, 30, 3.1415927f, 0}},
      {0, 0, 0, {0, 20, 0.8956648f, 0}},  // acos(160 / 256)
      {0, 0, 2, {0, 26, 1.0829211f, 0}},  // acos(120 / 256)
      {0, 2, 0, {0, 23, 1.4139035f, 0}},  // acos(40 / 256)
      {4, 2, 1, {0, 24, 0.8956648f, 0}},  // acos(160 / 256)
      {3, 0, 3, {1, 76, 7, 0}},
      {3, 1, 2, {1, 70, 7, 0}},
      {2, 1, 2, {2, 16, 32, 0}},
      {2, 0, 0, {2, 14, 18, 0}},
      {5, 0, 0, {3, 0, 0, 0}},
      {5, 2, 40, {3, 0, 0, 0}},
      {9, 1, 7, {3, 0, 0, 0}},           // kinds clamp to 0..5
      {-4, 0, 0, {0, 20, 0.8956648f, 0}},
      {1, 7, 0, {0, 30, 3.1415927f, 0}},  // steps clamp to 0..2
      {1, -1, 0, {0, 32, 1.3100388f, 0}},  // acos(66 / 256)
      {1, 2, 9, {0, 57, 3.1415927f, 0}},  // the cosine never goes below -1
      {0, 0, -5, {0, 20, 0.8956648f, 0}},  // a negative multishot counts as 0
      // Far outside the normal range the answer is still defined.
      {0, 0, INT32_MAX, {0, 6442450944.0f, 3.1415927f, 0}},
      {3, 0, INT32_MAX, {1, 12884901888.0f, 1073741824.0f, 0}},
      {2, 2, INT32_MAX, {2, 18, 6442450944.0f, 0}},
  };
  const standin::ObjectPtr h = idle();
  for (const Case& c : cases) {
    const Value r = call(h, "weapon_shape",
                         {Value::integer(c.kind), Value::integer(c.step), Value::integer(c.multishot)});
    EXPECT_EQ(r.f32, c.shape) << c.kind << " " << c.step << " " << c.multishot;
  }
  // The same with a game running.
  solo(0);
  EXPECT_EQ(call(node, "weapon_shape", {Value::integer(0), Value::integer(0), Value::integer(2)}).f32,
            (std::vector<float>{0, 26, 1.0829211f, 0}));
}

}  // namespace
}  // namespace zun
