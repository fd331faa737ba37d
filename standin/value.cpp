/*
 * Builds tagged Values, converts them between types, and copies them into and out of the engine's
 * block layout. The factories set the type tag together with the field that carries the payload,
 * and later code picks the field to read by that tag. make_variant and read_variant recurse
 * through arrays and dictionaries, while make_raw and read_raw reuse them for bare payloads with
 * no type tag of their own. What make_variant or make_raw builds owns its storage and must be
 * released. Reading copies everything out and takes no ownership.
 */
#include "standin/blocks.hpp"

#include <cmath>
#include <cstring>
#include <limits>

namespace standin {

namespace {

// The other fields keep their defaults, which matters because the defaulted equality compares them
// too.
Value of_type(uint32_t t) {
  Value v;
  v.type = t;
  return v;
}

}  // namespace

Value Value::boolean(bool x) {
  Value v = of_type(TYPE_BOOL);
  v.b = x;
  return v;
}
Value Value::integer(int64_t x) {
  Value v = of_type(TYPE_INT);
  v.i = x;
  return v;
}
Value Value::real(double x) {
  Value v = of_type(TYPE_FLOAT);
  v.f = x;
  return v;
}
Value Value::string(std::string x) {
  Value v = of_type(TYPE_STRING);
  v.s = std::move(x);
  return v;
}
Value Value::string_name(std::string x) {
  Value v = of_type(TYPE_STRING_NAME);
  v.s = std::move(x);
  return v;
}
Value Value::vector2(float x, float y) {
  Value v = of_type(TYPE_VECTOR2);
  v.v[0] = x;
  v.v[1] = y;
  return v;
}
Value Value::rect2(float x, float y, float w, float h) {
  Value v = of_type(TYPE_RECT2);
  v.v = {x, y, w, h, 0, 0};
  return v;
}
Value Value::color(float r, float g, float b, float a) {
  Value v = of_type(TYPE_COLOR);
  v.v = {r, g, b, a, 0, 0};
  return v;
}
Value Value::aabb(std::array<float, 6> box) {
  Value v = of_type(TYPE_AABB);
  v.v = box;
  return v;
}
Value Value::object_ref(ObjectPtr o) {
  Value v = of_type(TYPE_OBJECT);
  v.object = o;
  return v;
}
Value Value::array(std::vector<Value> elements) {
  Value v = of_type(TYPE_ARRAY);
  v.items = std::move(elements);
  return v;
}
// The element type is only recorded here. The elements are neither checked against it nor
// converted.
Value Value::typed_array(uint32_t element_type, std::vector<Value> elements) {
  Value v = array(std::move(elements));
  v.element.type = element_type;
  return v;
}
// Keys and values are matched by position, and duplicate keys are kept as given.
Value Value::dictionary(std::vector<Value> dict_keys, std::vector<Value> values) {
  Value v = of_type(TYPE_DICTIONARY);
  v.keys = std::move(dict_keys);
  v.items = std::move(values);
  // The key count decides the size: three keys with two values give the third key a Nil value, and
  // surplus values are dropped.
  v.items.resize(v.keys.size());
  return v;
}
Value Value::packed_bytes(std::vector<uint8_t> x) {
  Value v = of_type(TYPE_PACKED_BYTE_ARRAY);
  v.bytes = std::move(x);
  return v;
}
Value Value::packed_int32(std::vector<int32_t> x) {
  Value v = of_type(TYPE_PACKED_INT32_ARRAY);
  v.i32 = std::move(x);
  return v;
}
Value Value::packed_int64(std::vector<int64_t> x) {
  Value v = of_type(TYPE_PACKED_INT64_ARRAY);
  v.i64 = std::move(x);
  return v;
}
Value Value::packed_float32(std::vector<float> x) {
  Value v = of_type(TYPE_PACKED_FLOAT32_ARRAY);
  v.f32 = std::move(x);
  return v;
}
Value Value::packed_float64(std::vector<double> x) {
  Value v = of_type(TYPE_PACKED_FLOAT64_ARRAY);
  v.f64 = std::move(x);
  return v;
}
Value Value::packed_strings(std::vector<std::string> x) {
  Value v = of_type(TYPE_PACKED_STRING_ARRAY);
  v.strings = std::move(x);
  return v;
}
Value Value::packed_vector2(std::vector<float> pairs) {
  Value v = of_type(TYPE_PACKED_VECTOR2_ARRAY);
  v.vec2 = std::move(pairs);
  // Keeps the list in whole x y pairs, so {1, 2, 3} becomes the two points (1, 2) and (3, 0).
  if (v.vec2.size() % 2 != 0) v.vec2.push_back(0.0f);
  return v;
}

// A linear search in which the first match wins. Keys must be equal in type as well as content, so
// an integer 1 does not find a float 1.0, nor a String a StringName. The pointer leads into
// `items` and is good only until that vector changes.
const Value* Value::find(const Value& key) const {
  for (size_t k = 0; k < keys.size() && k < items.size(); ++k)
    if (keys[k] == key) return &items[k];
  return nullptr;
}

// Unlike the overload above, this accepts a String or a StringName key with the same text.
const Value* Value::find(std::string_view key) const {
  for (size_t k = 0; k < keys.size() && k < items.size(); ++k)
    if ((keys[k].type == TYPE_STRING || keys[k].type == TYPE_STRING_NAME) && keys[k].s == key) return &items[k];
  return nullptr;
}

const char* type_name(uint32_t type) {
  static const char* const names[TYPE_MAX] = {
      "Nil",          "bool",          "int",           "float",          "String",
      "Vector2",      "Vector2i",      "Rect2",         "Rect2i",         "Vector3",
      "Vector3i",     "Transform2D",   "Vector4",       "Vector4i",       "Plane",
      "Quaternion",   "AABB",          "Basis",         "Transform3D",    "Projection",
      "Color",        "StringName",    "NodePath",      "RID",            "Object",
      "Callable",     "Signal",        "Dictionary",    "Array",          "PackedByteArray",
      "PackedInt32Array", "PackedInt64Array", "PackedFloat32Array", "PackedFloat64Array",
      "PackedStringArray", "PackedVector2Array", "PackedVector3Array", "PackedColorArray",
      "PackedVector4Array"};
  return type < TYPE_MAX ? names[type] : "?";
}

// This doubles as the copy length for inline values in the functions below, so a wrong count would
// copy too few or too many floats. An AABB counts 6 here although its variant keeps them in a
// separate box.
size_t inline_float_count(uint32_t type) {
  switch (type) {
    case TYPE_VECTOR2: return 2;
    case TYPE_VECTOR3: return 3;
    case TYPE_RECT2:
    case TYPE_COLOR: return 4;
    case TYPE_AABB: return 6;
    default: return 0;
  }
}

// The range test relies on the packed array numbers being consecutive, 29 to 35. An AABB is left
// out: its box is allocated separately but belongs to a single variant.
bool is_refcounted_kind(uint32_t type) {
  return type == TYPE_STRING || type == TYPE_STRING_NAME || type == TYPE_DICTIONARY || type == TYPE_ARRAY ||
         (type >= TYPE_PACKED_BYTE_ARRAY && type <= TYPE_PACKED_VECTOR2_ARRAY);
}

// The first test covers Nil, bool, int and float, numbers 0 to 3. Types refused here turn into Nil
// when they are written or read as variants.
bool is_known_type(uint32_t type) {
  return type <= TYPE_FLOAT || type == TYPE_OBJECT || is_refcounted_kind(type) || inline_float_count(type) != 0;
}

namespace {

bool is_number(uint32_t t) { return t == TYPE_BOOL || t == TYPE_INT || t == TYPE_FLOAT; }
bool is_text(uint32_t t) { return t == TYPE_STRING || t == TYPE_STRING_NAME; }
bool is_packed(uint32_t t) { return t >= TYPE_PACKED_BYTE_ARRAY && t <= TYPE_PACKED_VECTOR2_ARRAY; }

// Casting a double outside the int64 range is undefined in C++, so NaN and both ends are handled
// before the cast.
int64_t saturate_to_int(double x) {
  if (std::isnan(x)) return 0;
  // The literal has no exact double and rounds up to 2^63, the first value too large for int64_t.
  // That is why the test is >= and not >.
  if (x >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);
}

// The elements of a packed array as Values, in the types an Array of them holds.
std::vector<Value> packed_elements(const Value& p) {
  std::vector<Value> out;
  switch (p.type) {
    case TYPE_PACKED_BYTE_ARRAY:
      for (uint8_t x : p.bytes) out.push_back(Value::integer(x));
      break;
    case TYPE_PACKED_INT32_ARRAY:
      for (int32_t x : p.i32) out.push_back(Value::integer(x));
      break;
    case TYPE_PACKED_INT64_ARRAY:
      for (int64_t x : p.i64) out.push_back(Value::integer(x));
      break;
    case TYPE_PACKED_FLOAT32_ARRAY:
      // Widening to double is exact but shows the 32-bit rounding: a stored 0.1f comes out as
      // about 0.100000001, not 0.1.
      for (float x : p.f32) out.push_back(Value::real(x));
      break;
    case TYPE_PACKED_FLOAT64_ARRAY:
      for (double x : p.f64) out.push_back(Value::real(x));
      break;
    case TYPE_PACKED_STRING_ARRAY:
      for (const std::string& x : p.strings) out.push_back(Value::string(x));
      break;
    case TYPE_PACKED_VECTOR2_ARRAY:
      // The bound k + 1 leaves out a last x without its y, since `vec2` is public and may have
      // been filled by hand.
      for (size_t k = 0; k + 1 < p.vec2.size(); k += 2) out.push_back(Value::vector2(p.vec2[k], p.vec2[k + 1]));
      break;
    default:
      break;
  }
  return out;
}

// One element that does not convert refuses the whole array, and the partly filled result is
// discarded. An empty array gives an empty packed array. Elements go through convert, so the
// element rules are the same as for single values.
std::optional<Value> array_to_packed(const Value& a, uint32_t to) {
  Value out;
  out.type = to;
  for (const Value& e : a.items) {
    if (to == TYPE_PACKED_STRING_ARRAY) {
      auto s = convert(e, TYPE_STRING);
      if (!s) return std::nullopt;
      out.strings.push_back(s->s);
    } else if (to == TYPE_PACKED_VECTOR2_ARRAY) {
      // No conversion rule leads into Vector2 from another type, so the type is compared directly.
      if (e.type != TYPE_VECTOR2) return std::nullopt;
      out.vec2.push_back(e.v[0]);
      out.vec2.push_back(e.v[1]);
    } else if (to == TYPE_PACKED_FLOAT32_ARRAY || to == TYPE_PACKED_FLOAT64_ARRAY) {
      auto x = convert(e, TYPE_FLOAT);
      if (!x) return std::nullopt;
      if (to == TYPE_PACKED_FLOAT32_ARRAY)
        out.f32.push_back(to_float32(x->f));
      else
        out.f64.push_back(x->f);
    } else {
      // A float element is first truncated and saturated to 64 bits, and only then narrowed: 300.7
      // becomes 300, which a byte array stores as 44, and -1 is stored as 255.
      auto x = convert(e, TYPE_INT);
      if (!x) return std::nullopt;
      // The engine keeps the low bits of an integer stored in a narrower element.
      if (to == TYPE_PACKED_BYTE_ARRAY) out.bytes.push_back(static_cast<uint8_t>(x->i));
      if (to == TYPE_PACKED_INT32_ARRAY) out.i32.push_back(static_cast<int32_t>(x->i));
      if (to == TYPE_PACKED_INT64_ARRAY) out.i64.push_back(x->i);
    }
  }
  return out;
}

}  // namespace

// A double beyond the float range must not reach the cast, where the result would be undefined.
// NaN gets its own branch, as it would fail both range comparisons.
float to_float32(double x) {
  if (std::isnan(x)) return std::numeric_limits<float>::quiet_NaN();
  if (x > static_cast<double>(std::numeric_limits<float>::max())) {
    // Values that still round to the largest float do so; beyond that, infinity.
    return x < 3.4028235677973366e38 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::infinity();
  }
  if (x < -static_cast<double>(std::numeric_limits<float>::max()))
    return x > -3.4028235677973366e38 ? -std::numeric_limits<float>::max() : -std::numeric_limits<float>::infinity();
  return static_cast<float>(x);
}

// This looks at types alone, so a yes for Array to a packed type can still end in a refusal by
// convert once it meets the elements. Numbers outside the enumeration are refused even when both
// are equal.
bool can_convert(uint32_t from, uint32_t to) {
  if (from >= TYPE_MAX || to >= TYPE_MAX) return false;
  if (from == to) return true;
  if (is_number(from) && is_number(to)) return true;
  if (is_text(from) && is_text(to)) return true;
  if (from == TYPE_ARRAY && is_packed(to)) return true;
  if (is_packed(from) && to == TYPE_ARRAY) return true;
  return from == TYPE_NIL && to == TYPE_OBJECT;
}

std::optional<Value> convert(const Value& value, uint32_t to) {
  // Every branch below relies on this check: once the target's group is known, the source must
  // belong to the matching one.
  if (!can_convert(value.type, to)) return std::nullopt;
  // Returning the copy here keeps an Array's element type, which rebuilding the value would lose.
  if (value.type == to) return value;
  if (is_number(to)) {
    // An int goes through double on its way to float, so it loses precision above 2^53:
    // 9007199254740993 becomes 9007199254740992.
    double x = value.type == TYPE_FLOAT ? value.f : value.type == TYPE_INT ? static_cast<double>(value.i) : value.b;
    // NaN compares unequal to 0.0 and therefore becomes true.
    if (to == TYPE_BOOL) return Value::boolean(value.type == TYPE_INT ? value.i != 0 : x != 0.0);
    // The source is a bool or a float here, since int to int has already returned. For example
    // -1.9 gives -1, and 1e19 gives the largest int64.
    if (to == TYPE_INT) return Value::integer(value.type == TYPE_BOOL ? value.b : saturate_to_int(value.f));
    return Value::real(x);
  }
  if (is_text(to)) return to == TYPE_STRING ? Value::string(value.s) : Value::string_name(value.s);
  if (to == TYPE_ARRAY) return Value::array(packed_elements(value));
  if (is_packed(to)) return array_to_packed(value, to);
  // Nil to Object is the one permitted conversion left at this point.
  return Value::object_ref(nullptr);
}


// Take the count before and after a piece of work and compare the two: a higher count afterwards
// means some blocks were not released.
int64_t live_value_objects() { return blocks::g_live; }

// ---- between Values and engine values ----

namespace blocks {

namespace {

// Picks the Value field by the storage element type T. Numeric kinds are plain copies, while
// strings and points are rebuilt as the engine's own element types. An unpaired last float is
// ignored.
template <class T>
std::vector<T> packed_items_of(const Value& v) {
  if constexpr (std::is_same_v<T, uint8_t>) return v.bytes;
  else if constexpr (std::is_same_v<T, int32_t>) return v.i32;
  else if constexpr (std::is_same_v<T, int64_t>) return v.i64;
  else if constexpr (std::is_same_v<T, float>) return v.f32;
  else if constexpr (std::is_same_v<T, double>) return v.f64;
  else if constexpr (std::is_same_v<T, Str>) {
    std::vector<Str> out;
    out.reserve(v.strings.size());
    for (const std::string& s : v.strings) out.emplace_back(s);
    return out;
  } else {
    std::vector<V2> out;
    out.reserve(v.vec2.size() / 2);
    for (size_t k = 0; k + 1 < v.vec2.size(); k += 2) out.push_back({v.vec2[k], v.vec2[k + 1]});
    return out;
  }
}

// The reverse of packed_items_of. It appends strings and points, so `out` must start with those
// fields empty.
template <class T>
void read_packed_items(const PackedBlock& b, Value& out) {
  const auto* d = packed_data<T>(b);
  // A block without storage reads as an empty array.
  if (d == nullptr) return;
  const std::vector<T>& xs = d->items;
  if constexpr (std::is_same_v<T, uint8_t>) out.bytes = xs;
  else if constexpr (std::is_same_v<T, int32_t>) out.i32 = xs;
  else if constexpr (std::is_same_v<T, int64_t>) out.i64 = xs;
  else if constexpr (std::is_same_v<T, float>) out.f32 = xs;
  else if constexpr (std::is_same_v<T, double>) out.f64 = xs;
  else if constexpr (std::is_same_v<T, Str>) {
    out.strings.reserve(xs.size());
    for (const Str& s : xs) out.strings.emplace_back(text_view(s.t));
  } else {
    out.vec2.reserve(xs.size() * 2);
    for (const V2& p : xs) {
      out.vec2.push_back(p.x);
      out.vec2.push_back(p.y);
    }
  }
}

// Each element is built in its final slot through make_variant, so nested arrays and dictionaries
// are built recursively. The element type is stored as given, without checking the elements.
ArrayData* make_array(const std::vector<Value>& items, uint32_t element_type) {
  ArrayData* a = array_new();
  a->element_type = element_type;
  a->items.resize(items.size());
  for (size_t k = 0; k < items.size(); ++k) make_variant(items[k], a->items[k].raw);  // over Nil
  return a;
}

DictData* make_dictionary(const Value& v) {
  DictData* d = dict_new();
  for (size_t k = 0; k < v.keys.size() && k < v.items.size(); ++k) {
    Var key;
    make_variant(v.keys[k], key.raw);
    Variant& slot = d->get_or_insert(key.raw);
    // The slot may already hold a value when a key repeats, so that value is released before the
    // new one is written over it. Otherwise its storage would leak.
    variant_release(slot);
    make_variant(v.items[k], slot);
  }
  return d;
}

}  // namespace

// Builds a full engine value whose storage the caller must later release. An unknown type leaves
// Nil.
void make_variant(const Value& v, Variant& out) {
  // Set to Nil first, so the early return for an unknown type leaves a valid variant behind.
  variant_nil(out);
  if (!is_known_type(v.type)) return;
  out.type = v.type;
  switch (v.type) {
    case TYPE_NIL: return;
    case TYPE_BOOL: out.u.b = v.b ? 1 : 0; return;
    case TYPE_INT: out.u.i = v.i; return;
    case TYPE_FLOAT: out.u.f = v.f; return;
    case TYPE_OBJECT: out.u.object = v.object; return;
    case TYPE_STRING:
    case TYPE_STRING_NAME: out.u.text = text_new(v.s); return;
    case TYPE_ARRAY: out.u.array = make_array(v.items, v.element.type); return;
    case TYPE_DICTIONARY: out.u.dict = make_dictionary(v); return;
    case TYPE_AABB:
      out.u.box = new float[6];
      std::memcpy(out.u.box, v.v.data(), 6 * sizeof(float));
      // The box is allocated right here and not by one of the block helpers, so it has to be added
      // to the live count by hand.
      ++g_live;
      return;
    default:
      // The generic lambda turns the runtime type number into a compile-time element type. When
      // the type is not a packed one, with_packed reports false and the floats are copied inline
      // below.
      if (with_packed(v.type, [&](auto kind) {
            out.u.packed.data = packed_new(packed_items_of<typename PackedOf<decltype(kind)::value>::T>(v));
          }))
        return;
      std::memcpy(out.u.v, v.v.data(), inline_float_count(v.type) * sizeof(float));
      return;
  }
}

namespace {

// Reads into a default Value (elements of arrays and dictionaries are read in place).
void read_into(const Variant& var, Value& out) {
  // An unknown type leaves `out` as it was, a default Nil.
  if (!is_known_type(var.type)) return;
  out.type = var.type;
  switch (var.type) {
    case TYPE_NIL: break;
    case TYPE_BOOL: out.b = var.u.b != 0; break;
    case TYPE_INT: out.i = var.u.i; break;
    case TYPE_FLOAT: out.f = var.u.f; break;
    case TYPE_OBJECT: out.object = var.u.object; break;
    case TYPE_STRING:
    case TYPE_STRING_NAME: out.s = std::string(text_view(var.u.text)); break;
    case TYPE_ARRAY:
      // A null array still yields a value of type Array, with no elements. Null dictionaries and
      // boxes are treated likewise.
      if (var.u.array == nullptr) break;
      out.element.type = var.u.array->element_type;
      out.items.resize(var.u.array->items.size());
      for (size_t k = 0; k < out.items.size(); ++k) read_into(var.u.array->items[k].raw, out.items[k]);
      break;
    case TYPE_DICTIONARY:
      if (var.u.dict == nullptr) break;
      // Both vectors are sized before the loop, so keys and values keep matching positions and
      // each entry is read in place.
      out.keys.resize(static_cast<size_t>(var.u.dict->count));
      out.items.resize(static_cast<size_t>(var.u.dict->count));
      for (int64_t k = 0; k < var.u.dict->count; ++k) {
        read_into(var.u.dict->at(k).key.raw, out.keys[static_cast<size_t>(k)]);
        read_into(var.u.dict->at(k).value.raw, out.items[static_cast<size_t>(k)]);
      }
      break;
    case TYPE_AABB:
      if (var.u.box != nullptr) std::memcpy(out.v.data(), var.u.box, 6 * sizeof(float));
      break;
    default:
      if (!with_packed(var.type, [&](auto kind) {
            read_packed_items<typename PackedOf<decltype(kind)::value>::T>(var.u.packed, out);
          }))
        std::memcpy(out.v.data(), var.u.v, inline_float_count(var.type) * sizeof(float));
      break;
  }
}

}  // namespace

Value read_variant(const Variant& var) {
  Value out;
  read_into(var, out);
  return out;
}

// Writes a bare payload of the declared type into `out`, which then owns whatever it refers to and
// is given back through release_raw. TYPE_NIL means the slot holds a whole Variant, so a value of
// any known type is accepted there.
void make_raw(uint32_t type, const Value& v, void* out) {
  if (type == TYPE_NIL) return make_variant(v, *static_cast<Variant*>(out));
  Variant var;
  make_variant(v, var);
  // This also catches unknown types, which make_variant has turned into Nil. The value is not
  // converted: an int offered for a float slot gives 0.0. The unused variant is released first so
  // its storage does not leak.
  if (var.type != type) {  // a value of another type: the empty value instead
    variant_release(var);
    return make_empty_raw(type, out);
  }
  // The raw value is the variant's payload (an AABB's box is copied out and released).
  if (type == TYPE_AABB) {
    std::memcpy(out, var.u.box, 6 * sizeof(float));
    variant_release(var);
    return;
  }
  // From here the payload moves to `out` without a change in reference counts, so `var` must not
  // be released afterwards.
  switch (type) {
    case TYPE_BOOL: *static_cast<uint8_t*>(out) = var.u.b; return;
    case TYPE_INT: *static_cast<int64_t*>(out) = var.u.i; return;
    case TYPE_FLOAT: *static_cast<double*>(out) = var.u.f; return;
    case TYPE_OBJECT: *static_cast<void**>(out) = var.u.object; return;
    case TYPE_STRING:
    case TYPE_STRING_NAME: *static_cast<Text**>(out) = var.u.text; return;
    case TYPE_ARRAY: *static_cast<ArrayData**>(out) = var.u.array; return;
    case TYPE_DICTIONARY: *static_cast<DictData**>(out) = var.u.dict; return;
    default:
      if (is_packed(type)) {
        *static_cast<PackedBlock*>(out) = var.u.packed;
        return;
      }
      std::memcpy(out, var.u.v, inline_float_count(type) * sizeof(float));
      return;
  }
}

// Arrays and dictionaries get real empty blocks of their own, which must be released like filled
// ones. The other types are all zero bytes.
void make_empty_raw(uint32_t type, void* out) {
  switch (type) {
    case TYPE_NIL: variant_nil(*static_cast<Variant*>(out)); return;
    case TYPE_ARRAY: *static_cast<ArrayData**>(out) = array_new(); return;
    case TYPE_DICTIONARY: *static_cast<DictData**>(out) = dict_new(); return;
    // Clears a full RawSlot whatever the type, so `out` must have room for that even when the type
    // is as small as a bool.
    default: std::memset(out, 0, sizeof(RawSlot)); return;
  }
}

Value read_raw(uint32_t type, const void* raw) {
  if (type == TYPE_NIL) return read_variant(*static_cast<const Variant*>(raw));
  // A raw AABB is six floats in place, whereas a variant holds a pointer to a box, so it cannot
  // take the borrowed-variant route below.
  if (type == TYPE_AABB) {
    Value out = Value::aabb({});
    std::memcpy(out.v.data(), raw, 6 * sizeof(float));
    return out;
  }
  // The payload is wrapped in a temporary variant so that read_variant can do the copying for all
  // remaining types.
  Variant var;
  variant_nil(var);
  var.type = type;
  switch (type) {
    case TYPE_BOOL: var.u.b = *static_cast<const uint8_t*>(raw) != 0 ? 1 : 0; break;
    case TYPE_INT: var.u.i = *static_cast<const int64_t*>(raw); break;
    case TYPE_FLOAT: var.u.f = *static_cast<const double*>(raw); break;
    case TYPE_OBJECT: var.u.object = *static_cast<void* const*>(raw); break;
    case TYPE_STRING:
    case TYPE_STRING_NAME: var.u.text = *static_cast<Text* const*>(raw); break;
    case TYPE_ARRAY: var.u.array = *static_cast<ArrayData* const*>(raw); break;
    case TYPE_DICTIONARY: var.u.dict = *static_cast<DictData* const*>(raw); break;
    default:
      if (is_packed(type))
        var.u.packed = *static_cast<const PackedBlock*>(raw);
      else
        std::memcpy(var.u.v, raw, inline_float_count(type) * sizeof(float));
      break;
  }
  // For that reason `var` is not released here: doing so would drop a reference the raw value
  // still owns.
  return read_variant(var);  // the variant borrows the raw value's references
}

// Undoes make_raw or make_empty_raw, and must be given the same type, because the raw bytes do not
// say what they hold.
void release_raw(uint32_t type, void* raw) {
  if (type == TYPE_NIL) return variant_release(*static_cast<Variant*>(raw));
  // A raw AABB has no box to free, and a raw object is a plain pointer on which no reference was
  // taken.
  if (type == TYPE_AABB || type == TYPE_OBJECT) return;
  Payload p;
  std::memset(&p, 0, sizeof p);
  // Packed kinds must be tested first, as is_refcounted_kind is true for them too and would copy
  // just a pointer's worth of the block. Inline kinds match neither test and pass on a zeroed
  // payload.
  if (is_packed(type))
    p.packed = *static_cast<PackedBlock*>(raw);
  else if (is_refcounted_kind(type))
    std::memcpy(&p, raw, sizeof(void*));
  payload_release(type, p);
}

}  // namespace blocks

}  // namespace standin
