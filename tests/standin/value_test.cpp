/*
 * Checks that values keep their type and content when converted between type tags, wrapped in a
 * blocks::Variant, or placed in a raw slot. The conversion tests ask can_convert whether a pair of
 * types is allowed and convert for the result, which tests as false when there is none. The two
 * table-driven crossing tests walk k_values, and pair each make or copy with one release. They
 * compare live_value_objects() before and after, so a missed release shows up as a changed count.
 */
#include "standin/blocks.hpp"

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
  // Direction matters: Nil goes to Object but not back. Packed arrays convert to and from a plain
  // Array, yet not straight from one packed type to another.
  const Case cases[] = {
      {TYPE_INT, TYPE_INT, true},
      {TYPE_BOOL, TYPE_INT, true},
      {TYPE_INT, TYPE_BOOL, true},
      {TYPE_INT, TYPE_FLOAT, true},
      {TYPE_FLOAT, TYPE_INT, true},
      {TYPE_FLOAT, TYPE_BOOL, true},
      {TYPE_STRING, TYPE_STRING_NAME, true},
      {TYPE_STRING_NAME, TYPE_STRING, true},
      {TYPE_ARRAY, TYPE_PACKED_BYTE_ARRAY, true},
      {TYPE_ARRAY, TYPE_PACKED_VECTOR2_ARRAY, true},
      {TYPE_PACKED_STRING_ARRAY, TYPE_ARRAY, true},
      {TYPE_PACKED_FLOAT32_ARRAY, TYPE_ARRAY, true},
      {TYPE_NIL, TYPE_OBJECT, true},
      {TYPE_ARRAY, TYPE_INT, false},
      {TYPE_INT, TYPE_STRING, false},
      {TYPE_STRING, TYPE_INT, false},
      {TYPE_NIL, TYPE_INT, false},
      {TYPE_OBJECT, TYPE_NIL, false},
      {TYPE_PACKED_INT32_ARRAY, TYPE_PACKED_INT64_ARRAY, false},
      {TYPE_DICTIONARY, TYPE_ARRAY, false},
      {TYPE_VECTOR2, TYPE_RECT2, false},
      {TYPE_INT, TYPE_MAX, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(can_convert(c.from, c.to), c.ok) << type_name(c.from) << " -> " << type_name(c.to);
}

TEST(StandinConversion, Values) {
  // The fraction is cut toward zero; rounding down would give -3.
  EXPECT_EQ(convert(Value::real(-2.9), TYPE_INT)->i, -2);
  // Too large for int64_t, so the result saturates; a bare C++ cast would be undefined here.
  EXPECT_EQ(convert(Value::real(1e300), TYPE_INT)->i, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(convert(Value::real(std::nan("")), TYPE_INT)->i, 0);
  EXPECT_TRUE(convert(Value::integer(-3), TYPE_BOOL)->b);
  EXPECT_EQ(convert(Value::boolean(true), TYPE_FLOAT)->f, 1.0);
  EXPECT_EQ(convert(Value::string("a"), TYPE_STRING_NAME)->type, TYPE_STRING_NAME);
  // Integers keep their low eight bits: 258 = 256 + 2 gives 2.
  EXPECT_EQ(convert(Value::array({Value::integer(258), Value::boolean(true)}), TYPE_PACKED_BYTE_ARRAY)->bytes,
            (std::vector<uint8_t>{2, 1}));
  // Overflow becomes infinity here, unlike the integer case above, which stops at the maximum.
  EXPECT_EQ(convert(Value::array({Value::real(1e39)}), TYPE_PACKED_FLOAT32_ARRAY)->f32[0],
            std::numeric_limits<float>::infinity());
  EXPECT_FALSE(convert(Value::array({Value::string("x")}), TYPE_PACKED_INT32_ARRAY));
  // The rules table allows this pair of types, but the elements decide too: one integer is not a
  // Vector2, so the whole conversion yields nothing.
  EXPECT_FALSE(convert(Value::array({Value::integer(1)}), TYPE_PACKED_VECTOR2_ARRAY));
  // Packed vectors are given as flat floats, two per element, so {1, 2} is a single vector.
  EXPECT_EQ(convert(Value::packed_vector2({1, 2}), TYPE_ARRAY)->items, (std::vector<Value>{Value::vector2(1, 2)}));
  EXPECT_EQ(convert(Value{}, TYPE_OBJECT)->object, nullptr);
  EXPECT_FALSE(convert(Value::integer(1), TYPE_STRING));
}

TEST(StandinConversion, Float32Boundaries) {
  const double max = std::numeric_limits<float>::max();
  EXPECT_EQ(to_float32(max), std::numeric_limits<float>::max());
  EXPECT_EQ(to_float32(3.4028235e38), std::numeric_limits<float>::max());  // rounds down to the largest
  // The cut-off lies halfway between the largest float and 2^128, near 3.40282357e38; this input
  // is just above it.
  EXPECT_EQ(to_float32(3.4028236e38), std::numeric_limits<float>::infinity());
  EXPECT_EQ(to_float32(-1e39), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(to_float32(std::nan(""))));
  EXPECT_EQ(static_cast<double>(to_float32(0.1)), 0.10000000149011612);
}

// Each row has a different type. A dictionary takes its keys first and its values second, matched
// by position: "z" maps to 9, and 1 maps to the packed bytes.
const Value k_values[] = {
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
    Value::object_ref(nullptr),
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

TEST(StandinValues, CrossAsVariantsAndBack) {
  // The table already exists at this point, so only the difference from this baseline counts.
  const int64_t before = live_value_objects();
  for (const Value& v : k_values) {
    blocks::Variant var;
    blocks::make_variant(v, var);
    EXPECT_EQ(var.type, v.type);
    EXPECT_EQ(var.pad, 0u);
    EXPECT_EQ(blocks::read_variant(var), v) << type_name(v.type);
    // a second holder: its release leaves the value to the first
    blocks::Variant second;
    blocks::variant_copy(second, var);
    blocks::variant_release(second);
    EXPECT_EQ(blocks::read_variant(var), v) << type_name(v.type);
    blocks::variant_release(var);
    EXPECT_EQ(var.type, TYPE_NIL);
  }
  // every block made above was released exactly as often as it was shared
  EXPECT_EQ(live_value_objects(), before);
}

TEST(StandinValues, CrossRawAsDirectCallsPassThem) {
  const int64_t before = live_value_objects();
  for (const Value& v : k_values) {
    blocks::RawSlot raw;
    // Reading and releasing are told the type by the caller, so it must be the one the slot was
    // filled with.
    blocks::make_raw(v.type, v, &raw);
    EXPECT_EQ(blocks::read_raw(v.type, &raw), v) << type_name(v.type);
    blocks::release_raw(v.type, &raw);
  }
  // the empty value of each type, and a Variant parameter (Nil) holding anything
  for (const Value& v : k_values) {
    blocks::RawSlot raw;
    blocks::make_empty_raw(v.type, &raw);
    // Only the type is set, so the comparison expects every other field at its default.
    Value empty;
    empty.type = v.type;
    EXPECT_EQ(blocks::read_raw(v.type, &raw), empty) << type_name(v.type);
    blocks::release_raw(v.type, &raw);
    // Filled as Nil, the slot carries v together with its own type. The release must therefore
    // name TYPE_NIL too, not v.type.
    blocks::make_raw(TYPE_NIL, v, &raw);
    EXPECT_EQ(blocks::read_raw(TYPE_NIL, &raw), v) << type_name(v.type);
    blocks::release_raw(TYPE_NIL, &raw);
  }
  EXPECT_EQ(live_value_objects(), before);
}

// Arrays compare by their elements, so the element type is looked at on its own: it crosses as a Variant
// and as a direct call's raw value, inside a Dictionary too.
TEST(StandinValues, ATypedArrayKeepsItsElementTypeAcross) {
  const Value rects = Value::typed_array(TYPE_RECT2, {Value::rect2(1, 2, 3, 4)});
  const Value in_dict = Value::dictionary({Value::string("r")}, {rects});
  blocks::Variant var;
  blocks::make_variant(in_dict, var);
  EXPECT_EQ(blocks::read_variant(var).find("r")->element.type, TYPE_RECT2);
  blocks::variant_release(var);
  blocks::RawSlot raw;
  blocks::make_raw(TYPE_ARRAY, rects, &raw);
  const Value back = blocks::read_raw(TYPE_ARRAY, &raw);
  EXPECT_EQ(back.element.type, TYPE_RECT2);
  EXPECT_EQ(back.items, rects.items);
  blocks::release_raw(TYPE_ARRAY, &raw);
  // An untyped array reports Nil, so an element type lost on the way would differ from TYPE_RECT2
  // above.
  EXPECT_EQ(Value::array({}).element.type, TYPE_NIL);
}

}  // namespace
}  // namespace standin
