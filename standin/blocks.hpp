// The stand-in's inner layout of engine values, in the interface's sizes: String and StringName 8 bytes (a
// pointer to a counted UTF-8 text, null when empty), Array and Dictionary 8 (a pointer to counted shared
// storage), every packed array 16 (a pointer to counted copy-on-write storage, null when empty, then 8
// unused bytes), Variant 24 (the type, padding, a 16-byte payload; an AABB lives out of line).
//
// The library only reaches these through the interface functions; the stand-in's own code uses them
// directly. Internal to the stand-in.
#pragma once

#include "standin/value.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace standin::blocks {

// Blocks alive (every allocation below counts one).
extern int64_t g_live;

// Reports a misuse of a value through the running engine's error output (standard error when none runs).
void report(const std::string& message, const char* function);

// ---- text ----

struct Text {
  int64_t refs;
  int64_t size;   // bytes of UTF-8
  uint64_t hash;  // 0 until asked
  const char* data() const { return reinterpret_cast<const char*>(this + 1); }
  char* data() { return reinterpret_cast<char*>(this + 1); }
};

// A new text holding `utf8` as it is (the caller made sure it is valid); null for the empty text.
Text* text_new(std::string_view utf8);
inline void text_ref(Text* t) {
  if (t != nullptr) ++t->refs;
}
void text_unref(Text* t);
inline std::string_view text_view(const Text* t) {
  return t != nullptr ? std::string_view(t->data(), static_cast<size_t>(t->size)) : std::string_view();
}
uint64_t text_hash(Text* t);
inline bool text_equal(const Text* a, const Text* b) {
  if (a == b) return true;
  return text_view(a) == text_view(b);
}
// `bytes` as valid UTF-8: each byte that is not part of a valid sequence becomes U+FFFD. Returns false
// when something was replaced.
bool clean_utf8(std::string_view bytes, std::string& out);
bool is_valid_utf8(std::string_view bytes);
// Bytes of the well-formed UTF-8 sequence that starts `s` (shortest form, no surrogates, at most U+10FFFF),
// or 0.
size_t utf8_sequence_length(std::string_view s);
int64_t code_points(std::string_view utf8);

// A String (or StringName) block with value semantics, 8 bytes: the element of a PackedStringArray.
struct Str {
  Text* t = nullptr;
  Str() = default;
  explicit Str(std::string_view utf8) : t(text_new(utf8)) {}
  Str(const Str& o) : t(o.t) { text_ref(t); }
  Str(Str&& o) noexcept : t(std::exchange(o.t, nullptr)) {}
  Str& operator=(Str o) noexcept {
    std::swap(t, o.t);
    return *this;
  }
  ~Str() { text_unref(t); }
};
static_assert(sizeof(Str) == 8);

struct V2 {
  float x = 0, y = 0;
};
static_assert(sizeof(V2) == 8);

// ---- packed arrays ----

// Drops one reference to counted storage, freeing it with the last.
template <class D>
void unref_storage(D* d) {
  if (d == nullptr || --d->refs != 0) return;
  delete d;
  --g_live;
}

template <class T>
struct PackedData {
  int64_t refs = 1;
  std::vector<T> items;
};

struct PackedBlock {
  void* data;  // PackedData<element>*, null when empty
  uint64_t unused;
};
static_assert(sizeof(PackedBlock) == 16);

// The element of each packed type.
template <uint32_t Type>
struct PackedOf;
#define STANDIN_PACKED_OF(TYPE, ELEMENT) \
  template <>                            \
  struct PackedOf<TYPE> {                \
    using T = ELEMENT;                   \
  };
STANDIN_PACKED_OF(TYPE_PACKED_BYTE_ARRAY, uint8_t)
STANDIN_PACKED_OF(TYPE_PACKED_INT32_ARRAY, int32_t)
STANDIN_PACKED_OF(TYPE_PACKED_INT64_ARRAY, int64_t)
STANDIN_PACKED_OF(TYPE_PACKED_FLOAT32_ARRAY, float)
STANDIN_PACKED_OF(TYPE_PACKED_FLOAT64_ARRAY, double)
STANDIN_PACKED_OF(TYPE_PACKED_STRING_ARRAY, Str)
STANDIN_PACKED_OF(TYPE_PACKED_VECTOR2_ARRAY, V2)
#undef STANDIN_PACKED_OF

inline bool is_packed(uint32_t type) {
  return type >= TYPE_PACKED_BYTE_ARRAY && type <= TYPE_PACKED_VECTOR2_ARRAY;
}

// Calls f(std::integral_constant<uint32_t, Type>{}) for a packed type; false for any other type.
template <class F>
bool with_packed(uint32_t type, F&& f) {
  switch (type) {
    case TYPE_PACKED_BYTE_ARRAY: f(std::integral_constant<uint32_t, TYPE_PACKED_BYTE_ARRAY>{}); return true;
    case TYPE_PACKED_INT32_ARRAY: f(std::integral_constant<uint32_t, TYPE_PACKED_INT32_ARRAY>{}); return true;
    case TYPE_PACKED_INT64_ARRAY: f(std::integral_constant<uint32_t, TYPE_PACKED_INT64_ARRAY>{}); return true;
    case TYPE_PACKED_FLOAT32_ARRAY: f(std::integral_constant<uint32_t, TYPE_PACKED_FLOAT32_ARRAY>{}); return true;
    case TYPE_PACKED_FLOAT64_ARRAY: f(std::integral_constant<uint32_t, TYPE_PACKED_FLOAT64_ARRAY>{}); return true;
    case TYPE_PACKED_STRING_ARRAY: f(std::integral_constant<uint32_t, TYPE_PACKED_STRING_ARRAY>{}); return true;
    case TYPE_PACKED_VECTOR2_ARRAY: f(std::integral_constant<uint32_t, TYPE_PACKED_VECTOR2_ARRAY>{}); return true;
    default: return false;
  }
}

template <class T>
PackedData<T>* packed_data(const PackedBlock& b) {
  return static_cast<PackedData<T>*>(b.data);
}
template <class T>
PackedData<T>* packed_new(std::vector<T> items) {
  if (items.empty()) return nullptr;
  ++g_live;
  return new PackedData<T>{1, std::move(items)};
}
template <class T>
void packed_unref(PackedBlock& b) {
  unref_storage(packed_data<T>(b));
  b.data = nullptr;
}
template <class T>
void packed_ref(const PackedBlock& b) {
  if (auto* d = packed_data<T>(b)) ++d->refs;
}
template <class T>
size_t packed_size(const PackedBlock& b) {
  auto* d = packed_data<T>(b);
  return d != nullptr ? d->items.size() : 0;
}
// The storage of `b` held by `b` alone (copied first when shared, made when there is none).
template <class T>
std::vector<T>& packed_unique(PackedBlock& b) {
  auto* d = packed_data<T>(b);
  if (d == nullptr) {
    ++g_live;
    d = new PackedData<T>{1, {}};
    b.data = d;
  } else if (d->refs > 1) {
    ++g_live;
    auto* copy = new PackedData<T>{1, d->items};
    --d->refs;
    b.data = d = copy;
  }
  return d->items;
}
// Element i, or null out of range.
template <class T>
T* packed_at(const PackedBlock& b, int64_t i) {
  auto* d = packed_data<T>(b);
  if (d == nullptr || i < 0 || static_cast<uint64_t>(i) >= d->items.size()) return nullptr;
  return d->items.data() + i;
}

// ---- variants ----

struct ArrayData;
struct DictData;

union Payload {
  uint8_t b;
  int64_t i;
  double f;
  float v[4];
  Text* text;
  ArrayData* array;
  DictData* dict;
  PackedBlock packed;
  void* object;
  float* box;  // AABB: 6 floats
};

struct Variant {
  uint32_t type;
  uint32_t pad;
  Payload u;
};
static_assert(sizeof(Variant) == 24);
static_assert(offsetof(Variant, u) == 8);

void array_unref(ArrayData* a);
void dict_unref(DictData* d);
ArrayData* array_new();
DictData* dict_new();

// Adds the references a copy of the payload needs (an AABB gets its own box).
void payload_copy(uint32_t type, Payload& dst, const Payload& src);
// Drops what the payload holds.
void payload_release(uint32_t type, Payload& p);

inline void variant_nil(Variant& v) {
  v.type = TYPE_NIL;
  v.pad = 0;
  v.u.packed = PackedBlock{nullptr, 0};
}
inline void variant_copy(Variant& dst, const Variant& src) {
  dst.type = src.type;
  dst.pad = 0;
  dst.u.packed = PackedBlock{nullptr, 0};
  payload_copy(src.type, dst.u, src.u);
}
inline void variant_release(Variant& v) {
  payload_release(v.type, v.u);
  variant_nil(v);
}

// A Variant with value semantics, 24 bytes: the element of an Array and a Dictionary.
struct Var {
  Variant raw;
  Var() { variant_nil(raw); }
  Var(const Var& o) { variant_copy(raw, o.raw); }
  Var(Var&& o) noexcept : raw(o.raw) { variant_nil(o.raw); }
  Var& operator=(Var o) noexcept {
    std::swap(raw, o.raw);
    return *this;
  }
  ~Var() { payload_release(raw.type, raw.u); }
};
static_assert(sizeof(Var) == 24);

struct ArrayData {
  int64_t refs = 1;
  std::vector<Var> items;
  uint32_t element_type = TYPE_NIL;  // set once by array_set_typed; TYPE_NIL: any element
};

// A Variant of the type's empty value (Rect2 zeros, an empty String, a new Array ...), as a typed Array
// fills new slots.
void variant_default(uint32_t type, Variant& out);
// Whether `v` may go into an Array typed to `element_type`, converted in place where the engine converts
// (int to float, String and StringName to each other).
bool fit_element(uint32_t element_type, Variant& v);

// Keys in insertion order, in chunks that never move (a value's address holds until it is erased);
// found by a scan while few, by a hash index beyond that.
struct DictData {
  struct Entry {
    Var key;
    Var value;
  };
  int64_t refs = 1;
  int64_t count = 0;
  std::vector<std::unique_ptr<Entry[]>> chunks;  // chunk k holds 8 << k entries
  std::vector<int32_t> index;                    // open addressing: entry + 1, 0 empty

  Entry& at(int64_t i) const {
    const auto k = static_cast<size_t>(std::bit_width(static_cast<uint64_t>(i >> 3) + 1) - 1);
    return chunks[k][i - ((int64_t{8} << k) - 8)];
  }
  int64_t find(const Variant& key) const;
  // The value of `key`, inserted as Nil when new.
  Variant& get_or_insert(const Variant& key);
  bool erase(const Variant& key);
  void clear();

 private:
  void index_add(int64_t entry);
  void rebuild_index();
};

// Key equality: same type and equal value, except that String and StringName compare as text.
bool key_equal(const Variant& a, const Variant& b);
uint64_t key_hash(const Variant& v);

// ---- between Values and engine values ----

// Constructs `out` (uninitialised) from a Value; a type without a layout gives Nil.
void make_variant(const Value& v, Variant& out);
Value read_variant(const Variant& v);

// A raw value of a declared type as direct calls pass it: bool 1 byte, int int64, float double, math types
// their floats, String/StringName/Array/Dictionary/packed their blocks, an Object the variable holding
// the pointer, and for TYPE_NIL (a Variant parameter) a Variant. 24 bytes hold any of them.
struct alignas(8) RawSlot {
  unsigned char bytes[24];
};
void make_raw(uint32_t type, const Value& v, void* out);  // v already of the type (or anything for Nil)
void make_empty_raw(uint32_t type, void* out);           // the empty value of the type
Value read_raw(uint32_t type, const void* raw);
void release_raw(uint32_t type, void* raw);

}  // namespace standin::blocks
