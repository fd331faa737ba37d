// The stand-in engine's own value type, as tests write and read values.
//
// A `Value` holds one engine value by value (arrays and dictionaries included). Crossing into the library,
// a Value becomes an engine value of the stand-in's own layout (standin/blocks.hpp); what the library hands
// back is read from that layout into a Value again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// An engine object: the pointer the library holds.
using ObjectPtr = void*;

// The interface's variant type numbers the stand-in knows.
inline constexpr uint32_t TYPE_NIL = 0;
inline constexpr uint32_t TYPE_BOOL = 1;
inline constexpr uint32_t TYPE_INT = 2;
inline constexpr uint32_t TYPE_FLOAT = 3;
inline constexpr uint32_t TYPE_STRING = 4;
inline constexpr uint32_t TYPE_VECTOR2 = 5;
inline constexpr uint32_t TYPE_RECT2 = 7;
inline constexpr uint32_t TYPE_VECTOR3 = 9;
inline constexpr uint32_t TYPE_AABB = 16;
inline constexpr uint32_t TYPE_COLOR = 20;
inline constexpr uint32_t TYPE_STRING_NAME = 21;
inline constexpr uint32_t TYPE_OBJECT = 24;
inline constexpr uint32_t TYPE_DICTIONARY = 27;
inline constexpr uint32_t TYPE_ARRAY = 28;
inline constexpr uint32_t TYPE_PACKED_BYTE_ARRAY = 29;
inline constexpr uint32_t TYPE_PACKED_INT32_ARRAY = 30;
inline constexpr uint32_t TYPE_PACKED_INT64_ARRAY = 31;
inline constexpr uint32_t TYPE_PACKED_FLOAT32_ARRAY = 32;
inline constexpr uint32_t TYPE_PACKED_FLOAT64_ARRAY = 33;
inline constexpr uint32_t TYPE_PACKED_STRING_ARRAY = 34;
inline constexpr uint32_t TYPE_PACKED_VECTOR2_ARRAY = 35;
inline constexpr uint32_t TYPE_MAX = 39;  // the end of the interface's enumeration

struct Value {
  uint32_t type = TYPE_NIL;
  bool b = false;
  int64_t i = 0;
  double f = 0.0;
  std::array<float, 6> v{};  // Vector2 x y, Rect2 x y w h, Vector3 x y z, AABB, Color r g b a
  ObjectPtr object = nullptr;
  std::string s;                     // String, StringName (UTF-8)
  std::vector<uint8_t> bytes;        // PackedByteArray
  std::vector<int32_t> i32;          // PackedInt32Array
  std::vector<int64_t> i64;          // PackedInt64Array
  std::vector<float> f32;            // PackedFloat32Array
  std::vector<double> f64;           // PackedFloat64Array
  std::vector<std::string> strings;  // PackedStringArray
  std::vector<float> vec2;           // PackedVector2Array, x y pairs
  std::vector<Value> items;          // Array elements, Dictionary values
  std::vector<Value> keys;           // Dictionary keys in insertion order
  // An Array's element type (TYPE_NIL: untyped). Arrays compare by their elements alone, as the
  // engine's do; tests look at the type itself.
  struct ElementType {
    uint32_t type = TYPE_NIL;
    friend bool operator==(ElementType, ElementType) { return true; }
  } element;

  static Value boolean(bool x);
  static Value integer(int64_t x);
  static Value real(double x);
  static Value string(std::string x);
  static Value string_name(std::string x);
  static Value vector2(float x, float y);
  static Value rect2(float x, float y, float w, float h);
  static Value color(float r, float g, float b, float a);
  static Value aabb(std::array<float, 6> box);
  static Value object_ref(ObjectPtr o);  // null gives a null Object
  static Value array(std::vector<Value> elements);
  static Value typed_array(uint32_t element_type, std::vector<Value> elements);
  static Value dictionary(std::vector<Value> dict_keys, std::vector<Value> values);
  static Value packed_bytes(std::vector<uint8_t> x);
  static Value packed_int32(std::vector<int32_t> x);
  static Value packed_int64(std::vector<int64_t> x);
  static Value packed_float32(std::vector<float> x);
  static Value packed_float64(std::vector<double> x);
  static Value packed_strings(std::vector<std::string> x);
  static Value packed_vector2(std::vector<float> pairs);

  // The value at `key` of a Dictionary, or null.
  const Value* find(const Value& key) const;
  const Value* find(std::string_view key) const;

  friend bool operator==(const Value&, const Value&) = default;
};

// "Nil", "bool", "int", ... "PackedVector2Array"; "?" for a number outside the enumeration.
const char* type_name(uint32_t type);
// The kinds the stand-in keeps out of line and counts references to.
bool is_refcounted_kind(uint32_t type);
// Whether the stand-in has a layout for values of the type.
bool is_known_type(uint32_t type);
// Floats of a vector, rectangle, box or colour; 0 for the other kinds.
size_t inline_float_count(uint32_t type);

// The engine's conversion rules: same type; bool, int and float among each other; String and StringName;
// Array to any packed array and back; Nil to Object. Everything else is refused.
bool can_convert(uint32_t from, uint32_t to);
// The value converted to `to`, or nothing when the rules refuse it (or an element of an array does not
// convert). Floats go to integers truncated and saturated, NaN to 0; doubles to 32-bit floats rounded,
// out of range to infinity.
std::optional<Value> convert(const Value& value, uint32_t to);

float to_float32(double x);

// Engine value blocks alive now (texts, arrays, dictionaries, packed storage, boxes), whoever made them.
int64_t live_value_objects();

}  // namespace standin
