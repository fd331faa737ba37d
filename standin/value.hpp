// The stand-in engine's own value type and its crossing of the C boundary.
//
// A `Value` holds one engine value by value (arrays and dictionaries included). Values the stand-in hands
// to the library become objects of its own (`to_variant`), with the engine's reference counting; values
// the library hands back are read only through their `ops` (`read_variant`, `take_variant`), never by
// layout.
#pragma once

#include "binding/zx_interface.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct Value {
  zx_variant_type type = ZX_NIL;
  bool b = false;
  int64_t i = 0;
  double f = 0.0;
  std::array<float, 6> v{};  // Vector2 x y, Rect2 x y w h, Vector3 x y z, AABB, Color r g b a
  zx_object object = nullptr;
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

  static Value boolean(bool x);
  static Value integer(int64_t x);
  static Value real(double x);
  static Value string(std::string x);
  static Value string_name(std::string x);
  static Value vector2(float x, float y);
  static Value rect2(float x, float y, float w, float h);
  static Value color(float r, float g, float b, float a);
  static Value aabb(std::array<float, 6> box);
  static Value object_ref(zx_object o);  // null gives a null Object
  static Value array(std::vector<Value> elements);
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
bool is_refcounted_kind(uint32_t type);
// Floats of a vector, rectangle, box or colour kept inline in a variant; 0 for the other kinds.
size_t inline_float_count(uint32_t type);

// The engine's conversion rules: same type; bool, int and float among each other; String and StringName;
// Array to any packed array and back; Nil to Object. Everything else is refused.
bool can_convert(uint32_t from, uint32_t to);
// The value converted to `to`, or nothing when the rules refuse it (or an element of an array does not
// convert). Floats go to integers truncated and saturated, NaN to 0; doubles to 32-bit floats rounded,
// out of range to infinity.
std::optional<Value> convert(const Value& value, uint32_t to);

float to_float32(double x);

// A variant holding a new reference to a stand-in object (or the plain value inline). Release it with
// `release_variant` once the library is done with it.
zx_variant to_variant(const Value& value);
void release_variant(zx_variant& var);
// Reads a variant through its objects' ops; the variant keeps its reference.
Value read_variant(const zx_variant& var);
// Reads a variant and releases its reference, leaving Nil.
Value take_variant(zx_variant& var);

// Stand-in value objects alive now (every one the library was handed and has not released).
int64_t live_value_objects();

}  // namespace standin
