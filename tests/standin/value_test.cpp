#include "standin/value.hpp"

#include <gtest/gtest.h>

#include "print_value.hpp"

#include <cmath>
#include <limits>

namespace standin {
namespace {

TEST(StandinConversion, RulesTable) {
  struct Case {
    uint32_t from, to;
    bool ok;
  };
  const Case cases[] = {
      {ZX_INT, ZX_INT, true},
      {ZX_BOOL, ZX_INT, true},
      {ZX_INT, ZX_BOOL, true},
      {ZX_INT, ZX_FLOAT, true},
      {ZX_FLOAT, ZX_INT, true},
      {ZX_FLOAT, ZX_BOOL, true},
      {ZX_STRING, ZX_STRING_NAME, true},
      {ZX_STRING_NAME, ZX_STRING, true},
      {ZX_ARRAY, ZX_PACKED_BYTE_ARRAY, true},
      {ZX_ARRAY, ZX_PACKED_VECTOR2_ARRAY, true},
      {ZX_PACKED_STRING_ARRAY, ZX_ARRAY, true},
      {ZX_PACKED_FLOAT32_ARRAY, ZX_ARRAY, true},
      {ZX_NIL, ZX_OBJECT, true},
      {ZX_ARRAY, ZX_INT, false},
      {ZX_INT, ZX_STRING, false},
      {ZX_STRING, ZX_INT, false},
      {ZX_NIL, ZX_INT, false},
      {ZX_OBJECT, ZX_NIL, false},
      {ZX_PACKED_INT32_ARRAY, ZX_PACKED_INT64_ARRAY, false},
      {ZX_DICTIONARY, ZX_ARRAY, false},
      {ZX_VECTOR2, ZX_RECT2, false},
      {ZX_INT, ZX_TYPE_COUNT, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(can_convert(c.from, c.to), c.ok) << type_name(c.from) << " -> " << type_name(c.to);
}

TEST(StandinConversion, Values) {
  EXPECT_EQ(convert(Value::real(-2.9), ZX_INT)->i, -2);
  EXPECT_EQ(convert(Value::real(1e300), ZX_INT)->i, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(convert(Value::real(std::nan("")), ZX_INT)->i, 0);
  EXPECT_TRUE(convert(Value::integer(-3), ZX_BOOL)->b);
  EXPECT_EQ(convert(Value::boolean(true), ZX_FLOAT)->f, 1.0);
  EXPECT_EQ(convert(Value::string("a"), ZX_STRING_NAME)->type, ZX_STRING_NAME);
  EXPECT_EQ(convert(Value::array({Value::integer(258), Value::boolean(true)}), ZX_PACKED_BYTE_ARRAY)->bytes,
            (std::vector<uint8_t>{2, 1}));
  EXPECT_EQ(convert(Value::array({Value::real(1e39)}), ZX_PACKED_FLOAT32_ARRAY)->f32[0],
            std::numeric_limits<float>::infinity());
  EXPECT_FALSE(convert(Value::array({Value::string("x")}), ZX_PACKED_INT32_ARRAY));
  EXPECT_FALSE(convert(Value::array({Value::integer(1)}), ZX_PACKED_VECTOR2_ARRAY));
  EXPECT_EQ(convert(Value::packed_vector2({1, 2}), ZX_ARRAY)->items, (std::vector<Value>{Value::vector2(1, 2)}));
  EXPECT_EQ(convert(Value{}, ZX_OBJECT)->object, nullptr);
  EXPECT_FALSE(convert(Value::integer(1), ZX_STRING));
}

TEST(StandinConversion, Float32Boundaries) {
  const double max = std::numeric_limits<float>::max();
  EXPECT_EQ(to_float32(max), std::numeric_limits<float>::max());
  EXPECT_EQ(to_float32(3.4028235e38), std::numeric_limits<float>::max());  // rounds down to the largest
  EXPECT_EQ(to_float32(3.4028236e38), std::numeric_limits<float>::infinity());
  EXPECT_EQ(to_float32(-1e39), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(to_float32(std::nan(""))));
  EXPECT_EQ(static_cast<double>(to_float32(0.1)), 0.10000000149011612);
}

TEST(StandinValues, CrossTheBoundaryAndBack) {
  const Value values[] = {
      Value{},
      Value::boolean(true),
      Value::integer(-5),
      Value::real(0.25),
      Value::string("h\xc3\xa9llo"),
      Value::string_name("name"),
      Value::vector2(1, -2),
      Value::rect2(1, 2, 3, 4),
      Value::color(0.5f, 0.25f, 1, 1),
      Value::aabb({1, 2, 3, 4, 5, 6}),
      Value::packed_bytes({0, 255, 7}),
      Value::packed_int32({-1, 2}),
      Value::packed_int64({INT64_MIN, 3}),
      Value::packed_float32({1.5f}),
      Value::packed_float64({2.5, -0.0}),
      Value::packed_strings({"a", "", "c"}),
      Value::packed_vector2({1, 2, 3, 4}),
      Value::array({Value::integer(1), Value::array({Value::string("x")})}),
      Value::dictionary({Value::string("z"), Value::integer(1)}, {Value::integer(9), Value::packed_bytes({1})}),
  };
  const int64_t before = live_value_objects();
  for (const Value& v : values) {
    zx_variant var = to_variant(v);
    EXPECT_EQ(var.type, v.type);
    EXPECT_EQ(var.pad, 0u);
    EXPECT_EQ(read_variant(var), v) << type_name(v.type);
    if (is_refcounted_kind(v.type)) {
      // a second holder: its release leaves the object to the first
      var.u.obj->ops->retain(var.u.obj);
      zx_variant second = var;
      release_variant(second);
    }
    EXPECT_EQ(take_variant(var), v);
    EXPECT_EQ(var.type, ZX_NIL);
  }
  // every object made above was released exactly as often as it was retained
  EXPECT_EQ(live_value_objects(), before);
}

TEST(StandinValues, OpsOfAStandinObject) {
  zx_variant d = to_variant(
      Value::dictionary({Value::string("b"), Value::string("a")}, {Value::integer(2), Value::integer(1)}));
  const zx_obj* o = d.u.obj;
  EXPECT_EQ(o->type, ZX_DICTIONARY);
  EXPECT_EQ(o->ops->size(o), 2);
  EXPECT_EQ(o->ops->data(o), nullptr);
  zx_variant k, v;
  o->ops->key(o, 0, &k);
  o->ops->get(o, 0, &v);
  EXPECT_EQ(take_variant(k), Value::string("b"));  // insertion order, not sorted
  EXPECT_EQ(take_variant(v), Value::integer(2));
  o->ops->get(o, 2, &v);  // out of range
  EXPECT_EQ(v.type, ZX_NIL);
  release_variant(d);

  zx_variant s = to_variant(Value::string("abc"));
  EXPECT_EQ(s.u.obj->ops->size(s.u.obj), 3);
  EXPECT_EQ(std::string(static_cast<const char*>(s.u.obj->ops->data(s.u.obj)), 3), "abc");
  release_variant(s);
  zx_variant p = to_variant(Value::packed_vector2({1, 2, 3, 4}));
  EXPECT_EQ(p.u.obj->ops->size(p.u.obj), 2);  // vectors, not floats
  EXPECT_EQ(static_cast<const float*>(p.u.obj->ops->data(p.u.obj))[3], 4.0f);
  release_variant(p);
}

}  // namespace
}  // namespace standin
