#include "standin/value.hpp"

#include <cmath>
#include <cstring>
#include <limits>

namespace standin {

namespace {

Value of_type(zx_variant_type t) {
  Value v;
  v.type = t;
  return v;
}

}  // namespace

Value Value::boolean(bool x) {
  Value v = of_type(ZX_BOOL);
  v.b = x;
  return v;
}
Value Value::integer(int64_t x) {
  Value v = of_type(ZX_INT);
  v.i = x;
  return v;
}
Value Value::real(double x) {
  Value v = of_type(ZX_FLOAT);
  v.f = x;
  return v;
}
Value Value::string(std::string x) {
  Value v = of_type(ZX_STRING);
  v.s = std::move(x);
  return v;
}
Value Value::string_name(std::string x) {
  Value v = of_type(ZX_STRING_NAME);
  v.s = std::move(x);
  return v;
}
Value Value::vector2(float x, float y) {
  Value v = of_type(ZX_VECTOR2);
  v.v[0] = x;
  v.v[1] = y;
  return v;
}
Value Value::rect2(float x, float y, float w, float h) {
  Value v = of_type(ZX_RECT2);
  v.v = {x, y, w, h, 0, 0};
  return v;
}
Value Value::color(float r, float g, float b, float a) {
  Value v = of_type(ZX_COLOR);
  v.v = {r, g, b, a, 0, 0};
  return v;
}
Value Value::aabb(std::array<float, 6> box) {
  Value v = of_type(ZX_AABB);
  v.v = box;
  return v;
}
Value Value::object_ref(zx_object o) {
  Value v = of_type(ZX_OBJECT);
  v.object = o;
  return v;
}
Value Value::array(std::vector<Value> elements) {
  Value v = of_type(ZX_ARRAY);
  v.items = std::move(elements);
  return v;
}
Value Value::dictionary(std::vector<Value> dict_keys, std::vector<Value> values) {
  Value v = of_type(ZX_DICTIONARY);
  v.keys = std::move(dict_keys);
  v.items = std::move(values);
  v.items.resize(v.keys.size());
  return v;
}
Value Value::packed_bytes(std::vector<uint8_t> x) {
  Value v = of_type(ZX_PACKED_BYTE_ARRAY);
  v.bytes = std::move(x);
  return v;
}
Value Value::packed_int32(std::vector<int32_t> x) {
  Value v = of_type(ZX_PACKED_INT32_ARRAY);
  v.i32 = std::move(x);
  return v;
}
Value Value::packed_int64(std::vector<int64_t> x) {
  Value v = of_type(ZX_PACKED_INT64_ARRAY);
  v.i64 = std::move(x);
  return v;
}
Value Value::packed_float32(std::vector<float> x) {
  Value v = of_type(ZX_PACKED_FLOAT32_ARRAY);
  v.f32 = std::move(x);
  return v;
}
Value Value::packed_float64(std::vector<double> x) {
  Value v = of_type(ZX_PACKED_FLOAT64_ARRAY);
  v.f64 = std::move(x);
  return v;
}
Value Value::packed_strings(std::vector<std::string> x) {
  Value v = of_type(ZX_PACKED_STRING_ARRAY);
  v.strings = std::move(x);
  return v;
}
Value Value::packed_vector2(std::vector<float> pairs) {
  Value v = of_type(ZX_PACKED_VECTOR2_ARRAY);
  v.vec2 = std::move(pairs);
  if (v.vec2.size() % 2 != 0) v.vec2.push_back(0.0f);
  return v;
}

const Value* Value::find(const Value& key) const {
  for (size_t k = 0; k < keys.size() && k < items.size(); ++k)
    if (keys[k] == key) return &items[k];
  return nullptr;
}

const Value* Value::find(std::string_view key) const {
  for (size_t k = 0; k < keys.size() && k < items.size(); ++k)
    if ((keys[k].type == ZX_STRING || keys[k].type == ZX_STRING_NAME) && keys[k].s == key) return &items[k];
  return nullptr;
}

const char* type_name(uint32_t type) {
  static const char* const names[ZX_TYPE_COUNT] = {
      "Nil",       "bool",           "int",        "float",           "String",
      "Vector2",   "Rect2",          "Vector3",    "AABB",            "Color",
      "StringName", "Object",        "Dictionary", "Array",           "PackedByteArray",
      "PackedInt32Array", "PackedInt64Array", "PackedFloat32Array", "PackedFloat64Array",
      "PackedStringArray", "PackedVector2Array"};
  return type < ZX_TYPE_COUNT ? names[type] : "?";
}

size_t inline_float_count(uint32_t type) {
  switch (type) {
    case ZX_VECTOR2: return 2;
    case ZX_VECTOR3: return 3;
    case ZX_RECT2:
    case ZX_COLOR: return 4;
    case ZX_AABB: return 6;
    default: return 0;
  }
}

bool is_refcounted_kind(uint32_t type) {
  return type == ZX_STRING || type == ZX_STRING_NAME || (type >= ZX_DICTIONARY && type < ZX_TYPE_COUNT);
}

namespace {

bool is_number(uint32_t t) { return t == ZX_BOOL || t == ZX_INT || t == ZX_FLOAT; }
bool is_text(uint32_t t) { return t == ZX_STRING || t == ZX_STRING_NAME; }
bool is_packed(uint32_t t) { return t >= ZX_PACKED_BYTE_ARRAY && t < ZX_TYPE_COUNT; }

int64_t saturate_to_int(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);
}

// The elements of a packed array as Values, in the types an Array of them holds.
std::vector<Value> packed_elements(const Value& p) {
  std::vector<Value> out;
  switch (p.type) {
    case ZX_PACKED_BYTE_ARRAY:
      for (uint8_t x : p.bytes) out.push_back(Value::integer(x));
      break;
    case ZX_PACKED_INT32_ARRAY:
      for (int32_t x : p.i32) out.push_back(Value::integer(x));
      break;
    case ZX_PACKED_INT64_ARRAY:
      for (int64_t x : p.i64) out.push_back(Value::integer(x));
      break;
    case ZX_PACKED_FLOAT32_ARRAY:
      for (float x : p.f32) out.push_back(Value::real(x));
      break;
    case ZX_PACKED_FLOAT64_ARRAY:
      for (double x : p.f64) out.push_back(Value::real(x));
      break;
    case ZX_PACKED_STRING_ARRAY:
      for (const std::string& x : p.strings) out.push_back(Value::string(x));
      break;
    case ZX_PACKED_VECTOR2_ARRAY:
      for (size_t k = 0; k + 1 < p.vec2.size(); k += 2) out.push_back(Value::vector2(p.vec2[k], p.vec2[k + 1]));
      break;
    default:
      break;
  }
  return out;
}

std::optional<Value> array_to_packed(const Value& a, uint32_t to) {
  Value out;
  out.type = static_cast<zx_variant_type>(to);
  for (const Value& e : a.items) {
    if (to == ZX_PACKED_STRING_ARRAY) {
      auto s = convert(e, ZX_STRING);
      if (!s) return std::nullopt;
      out.strings.push_back(s->s);
    } else if (to == ZX_PACKED_VECTOR2_ARRAY) {
      if (e.type != ZX_VECTOR2) return std::nullopt;
      out.vec2.push_back(e.v[0]);
      out.vec2.push_back(e.v[1]);
    } else if (to == ZX_PACKED_FLOAT32_ARRAY || to == ZX_PACKED_FLOAT64_ARRAY) {
      auto x = convert(e, ZX_FLOAT);
      if (!x) return std::nullopt;
      if (to == ZX_PACKED_FLOAT32_ARRAY)
        out.f32.push_back(to_float32(x->f));
      else
        out.f64.push_back(x->f);
    } else {
      auto x = convert(e, ZX_INT);
      if (!x) return std::nullopt;
      // The engine keeps the low bits of an integer stored in a narrower element.
      if (to == ZX_PACKED_BYTE_ARRAY) out.bytes.push_back(static_cast<uint8_t>(x->i));
      if (to == ZX_PACKED_INT32_ARRAY) out.i32.push_back(static_cast<int32_t>(x->i));
      if (to == ZX_PACKED_INT64_ARRAY) out.i64.push_back(x->i);
    }
  }
  return out;
}

}  // namespace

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

bool can_convert(uint32_t from, uint32_t to) {
  if (from >= ZX_TYPE_COUNT || to >= ZX_TYPE_COUNT) return false;
  if (from == to) return true;
  if (is_number(from) && is_number(to)) return true;
  if (is_text(from) && is_text(to)) return true;
  if (from == ZX_ARRAY && is_packed(to)) return true;
  if (is_packed(from) && to == ZX_ARRAY) return true;
  return from == ZX_NIL && to == ZX_OBJECT;
}

std::optional<Value> convert(const Value& value, uint32_t to) {
  if (!can_convert(value.type, to)) return std::nullopt;
  if (value.type == to) return value;
  if (is_number(to)) {
    double x = value.type == ZX_FLOAT ? value.f : value.type == ZX_INT ? static_cast<double>(value.i) : value.b;
    if (to == ZX_BOOL) return Value::boolean(value.type == ZX_INT ? value.i != 0 : x != 0.0);
    if (to == ZX_INT) return Value::integer(value.type == ZX_BOOL ? value.b : saturate_to_int(value.f));
    return Value::real(x);
  }
  if (is_text(to)) return to == ZX_STRING ? Value::string(value.s) : Value::string_name(value.s);
  if (to == ZX_ARRAY) return Value::array(packed_elements(value));
  if (is_packed(to)) return array_to_packed(value, to);
  return Value::object_ref(nullptr);
}

// ---- stand-in value objects ----

namespace {

int64_t g_live_objects = 0;

struct StandinObj : zx_obj {
  int64_t refs = 1;
  Value value;
};

const StandinObj* self(const zx_obj* o) { return static_cast<const StandinObj*>(o); }

void obj_retain(zx_obj* o) { ++static_cast<StandinObj*>(o)->refs; }

void obj_release(zx_obj* o) {
  auto* s = static_cast<StandinObj*>(o);
  if (--s->refs == 0) {
    delete s;
    --g_live_objects;
  }
}

int64_t obj_size(const zx_obj* o) {
  const Value& v = self(o)->value;
  switch (v.type) {
    case ZX_STRING:
    case ZX_STRING_NAME: return static_cast<int64_t>(v.s.size());
    case ZX_DICTIONARY: return static_cast<int64_t>(v.keys.size());
    case ZX_ARRAY: return static_cast<int64_t>(v.items.size());
    case ZX_PACKED_BYTE_ARRAY: return static_cast<int64_t>(v.bytes.size());
    case ZX_PACKED_INT32_ARRAY: return static_cast<int64_t>(v.i32.size());
    case ZX_PACKED_INT64_ARRAY: return static_cast<int64_t>(v.i64.size());
    case ZX_PACKED_FLOAT32_ARRAY: return static_cast<int64_t>(v.f32.size());
    case ZX_PACKED_FLOAT64_ARRAY: return static_cast<int64_t>(v.f64.size());
    case ZX_PACKED_STRING_ARRAY: return static_cast<int64_t>(v.strings.size());
    case ZX_PACKED_VECTOR2_ARRAY: return static_cast<int64_t>(v.vec2.size() / 2);
    default: return 0;
  }
}

const void* obj_data(const zx_obj* o) {
  const Value& v = self(o)->value;
  switch (v.type) {
    case ZX_STRING:
    case ZX_STRING_NAME: return v.s.data();
    case ZX_PACKED_BYTE_ARRAY: return v.bytes.data();
    case ZX_PACKED_INT32_ARRAY: return v.i32.data();
    case ZX_PACKED_INT64_ARRAY: return v.i64.data();
    case ZX_PACKED_FLOAT32_ARRAY: return v.f32.data();
    case ZX_PACKED_FLOAT64_ARRAY: return v.f64.data();
    case ZX_PACKED_VECTOR2_ARRAY: return v.vec2.data();
    default: return nullptr;
  }
}

void write_nil(zx_variant* out) { std::memset(out, 0, sizeof *out); }

void obj_get(const zx_obj* o, int64_t i, zx_variant* out) {
  const Value& v = self(o)->value;
  if (i < 0 || i >= obj_size(o)) return write_nil(out);
  auto k = static_cast<size_t>(i);
  if (v.type == ZX_ARRAY || v.type == ZX_DICTIONARY) {
    *out = to_variant(v.items[k]);
    return;
  }
  std::vector<Value> elements = packed_elements(v);  // small arrays only cross here
  if (k < elements.size()) return void(*out = to_variant(elements[k]));
  write_nil(out);
}

void obj_key(const zx_obj* o, int64_t i, zx_variant* out) {
  const Value& v = self(o)->value;
  if (v.type != ZX_DICTIONARY || i < 0 || i >= obj_size(o)) return write_nil(out);
  *out = to_variant(v.keys[static_cast<size_t>(i)]);
}

const zx_obj_ops k_ops = {obj_retain, obj_release, obj_size, obj_data, obj_get, obj_key};

// Element bytes of the packed kinds whose elements are plain.
size_t element_size(uint32_t type) {
  switch (type) {
    case ZX_PACKED_BYTE_ARRAY: return 1;
    case ZX_PACKED_INT32_ARRAY:
    case ZX_PACKED_FLOAT32_ARRAY: return 4;
    case ZX_PACKED_INT64_ARRAY:
    case ZX_PACKED_FLOAT64_ARRAY:
    case ZX_PACKED_VECTOR2_ARRAY: return 8;
    default: return 0;
  }
}


template <class T>
void copy_elements(std::vector<T>& to, const void* data, size_t n) {
  to.resize(n);
  if (n != 0) std::memcpy(to.data(), data, n * sizeof(T));
}

}  // namespace

zx_variant to_variant(const Value& value) {
  zx_variant var;
  std::memset(&var, 0, sizeof var);
  var.type = value.type;
  if (is_refcounted_kind(value.type)) {
    auto* o = new StandinObj;
    o->ops = &k_ops;
    o->type = value.type;
    o->value = value;
    ++g_live_objects;
    var.u.obj = o;
    return var;
  }
  switch (value.type) {
    case ZX_BOOL: var.u.b = value.b ? 1 : 0; break;
    case ZX_INT: var.u.i = value.i; break;
    case ZX_FLOAT: var.u.f = value.f; break;
    case ZX_OBJECT: var.u.object = value.object; break;
    default:
      for (size_t k = 0; k < inline_float_count(value.type); ++k) var.u.v[k] = value.v[k];
      break;
  }
  return var;
}

void release_variant(zx_variant& var) {
  if (is_refcounted_kind(var.type) && var.u.obj != nullptr && var.u.obj->ops != nullptr &&
      var.u.obj->ops->release != nullptr)
    var.u.obj->ops->release(var.u.obj);
  std::memset(&var, 0, sizeof var);
}

Value read_variant(const zx_variant& var) {
  Value out;
  if (var.type >= ZX_TYPE_COUNT) return out;
  out.type = static_cast<zx_variant_type>(var.type);
  if (!is_refcounted_kind(var.type)) {
    switch (var.type) {
      case ZX_BOOL: out.b = var.u.b != 0; break;
      case ZX_INT: out.i = var.u.i; break;
      case ZX_FLOAT: out.f = var.u.f; break;
      case ZX_OBJECT: out.object = var.u.object; break;
      default:
        for (size_t k = 0; k < inline_float_count(var.type); ++k) out.v[k] = var.u.v[k];
        break;
    }
    return out;
  }
  const zx_obj* o = var.u.obj;
  if (o == nullptr || o->ops == nullptr || o->ops->size == nullptr) return out;  // an empty one
  int64_t n = o->ops->size(o);
  if (n <= 0) return out;
  auto count = static_cast<size_t>(n);
  const void* data = o->ops->data != nullptr ? o->ops->data(o) : nullptr;
  auto element = [&](int64_t i, void (*fn)(const zx_obj*, int64_t, zx_variant*)) {
    zx_variant e;
    std::memset(&e, 0, sizeof e);
    if (fn != nullptr) fn(o, i, &e);
    return take_variant(e);
  };
  switch (var.type) {
    case ZX_STRING:
    case ZX_STRING_NAME:
      if (data != nullptr) out.s.assign(static_cast<const char*>(data), count);
      break;
    case ZX_ARRAY:
      for (int64_t i = 0; i < n; ++i) out.items.push_back(element(i, o->ops->get));
      break;
    case ZX_DICTIONARY:
      for (int64_t i = 0; i < n; ++i) {
        out.keys.push_back(element(i, o->ops->key));
        out.items.push_back(element(i, o->ops->get));
      }
      break;
    case ZX_PACKED_STRING_ARRAY:
      for (int64_t i = 0; i < n; ++i) out.strings.push_back(element(i, o->ops->get).s);
      break;
    default:
      if (data == nullptr || element_size(var.type) == 0) break;
      if (var.type == ZX_PACKED_BYTE_ARRAY) copy_elements(out.bytes, data, count);
      if (var.type == ZX_PACKED_INT32_ARRAY) copy_elements(out.i32, data, count);
      if (var.type == ZX_PACKED_INT64_ARRAY) copy_elements(out.i64, data, count);
      if (var.type == ZX_PACKED_FLOAT32_ARRAY) copy_elements(out.f32, data, count);
      if (var.type == ZX_PACKED_FLOAT64_ARRAY) copy_elements(out.f64, data, count);
      if (var.type == ZX_PACKED_VECTOR2_ARRAY) copy_elements(out.vec2, data, count * 2);
      break;
  }
  return out;
}

Value take_variant(zx_variant& var) {
  Value v = read_variant(var);
  release_variant(var);
  return v;
}

int64_t live_value_objects() { return g_live_objects; }

}  // namespace standin
