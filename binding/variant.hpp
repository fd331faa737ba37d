#pragma once
// The engine's value types as the game code sees them. Strings and packed arrays behave as values (copies
// share storage until one is written), arrays and dictionaries as shared references; a dictionary keeps its
// keys in insertion order. Storage objects carry their own operations, so a value crosses the engine
// boundary as a pointer and the engine reads it through those operations.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binding/zx_interface.h"

namespace zx {

using real_t = float;

[[noreturn]] void index_fatal(int64_t i, int64_t size);

struct Vector2 {
  real_t x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(real_t ax, real_t ay) : x(ax), y(ay) {}
  friend constexpr bool operator==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
};

struct Vector3 {
  real_t x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(real_t ax, real_t ay, real_t az) : x(ax), y(ay), z(az) {}
  friend constexpr bool operator==(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

struct Rect2 {
  Vector2 position, size;
  constexpr Rect2() = default;
  constexpr Rect2(real_t x, real_t y, real_t w, real_t h) : position(x, y), size(w, h) {}
  constexpr Rect2(Vector2 p, Vector2 s) : position(p), size(s) {}
  friend constexpr bool operator==(const Rect2& a, const Rect2& b) {
    return a.position == b.position && a.size == b.size;
  }
};

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float ar, float ag, float ab, float aa = 1.0f) : r(ar), g(ag), b(ab), a(aa) {}
  friend constexpr bool operator==(const Color& x, const Color& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
  }
};

struct AABB {
  Vector3 position, size;
  constexpr AABB() = default;
  constexpr AABB(Vector3 p, Vector3 s) : position(p), size(s) {}
  friend constexpr bool operator==(const AABB& a, const AABB& b) {
    return a.position == b.position && a.size == b.size;
  }
};

class Variant;

namespace detail {

// The native storage header: the boundary's object header, then our count of references.
struct Obj : zx_obj {
  int64_t refs = 1;
};

inline void retain(zx_obj* o) {
  if (o) o->ops->retain(o);
}
inline void release(zx_obj* o) {
  if (o) o->ops->release(o);
}

// A counted pointer to native storage of kind D (made with `make`).
template <class D>
class Handle {
 public:
  Handle() = default;
  explicit Handle(D* d) : d_(d) {}
  Handle(const Handle& o) : d_(o.d_) {
    if (d_) ++d_->refs;
  }
  Handle(Handle&& o) noexcept : d_(std::exchange(o.d_, nullptr)) {}
  Handle& operator=(Handle o) noexcept {
    std::swap(d_, o.d_);
    return *this;
  }
  ~Handle() { reset(); }
  void reset() {
    if (d_) d_->ops->release(d_);
    d_ = nullptr;
  }
  D* get() const { return d_; }
  D* operator->() const { return d_; }
  bool shared() const { return d_ && d_->refs > 1; }
  D* release_ownership() { return std::exchange(d_, nullptr); }

 private:
  D* d_ = nullptr;
};

}  // namespace detail

class String {
 public:
  String() = default;
  String(const char* s) : String(std::string_view(s ? s : "")) {}
  String(std::string_view s);
  String(const std::string& s) : String(std::string_view(s)) {}

  std::string_view view() const;
  std::string utf8() const { return std::string(view()); }
  bool is_empty() const { return view().empty(); }
  // Length in code points.
  int64_t length() const;
  String& operator+=(std::string_view s);
  String& operator+=(const String& s) { return *this += s.view(); }
  String& operator+=(const char* s) { return *this += std::string_view(s); }
  friend String operator+(String a, const String& b) { return a += b; }
  friend bool operator==(const String& a, const String& b) { return a.view() == b.view(); }
  friend bool operator==(const String& a, const char* b) { return a.view() == std::string_view(b); }
  friend bool operator<(const String& a, const String& b) { return a.view() < b.view(); }

  static String num_int64(int64_t v);

  // Boundary access: the storage object (null for the empty string) and wrapping one.
  zx_obj* obj() const;
  static String adopt(zx_obj* o);  // takes over one reference of native string storage

 public:
  struct Data;

 private:
  detail::Handle<Data> h_;
  friend class Variant;
};

struct String::Data : detail::Obj {
  std::string s;
};
inline std::string_view String::view() const {
  return h_.get() ? std::string_view(h_->s) : std::string_view();
}

class StringName {
 public:
  StringName() = default;
  StringName(const char* s) : s_(s) {}
  StringName(const String& s) : s_(s) {}
  StringName(std::string_view s) : s_(s) {}
  const String& str() const { return s_; }
  std::string_view view() const { return s_.view(); }
  friend bool operator==(const StringName& a, const StringName& b) { return a.s_ == b.s_; }

 private:
  String s_;
};

class Array {
 public:
  Array();
  Array(std::initializer_list<Variant> items);
  int64_t size() const;
  bool is_empty() const { return size() == 0; }
  void push_back(const Variant& v);
  void append(const Variant& v) { push_back(v); }
  void resize(int64_t n);
  void clear();
  Variant& operator[](int64_t i);
  const Variant& operator[](int64_t i) const;
  void set(int64_t i, const Variant& v);
  Variant get(int64_t i) const;
  Array duplicate() const;
  friend bool operator==(const Array& a, const Array& b) { return a.h_.get() == b.h_.get(); }

  zx_obj* obj() const;
  static Array adopt(zx_obj* o);

 public:
  struct Data;
  Array(const Array&);
  Array(Array&&) noexcept;
  Array& operator=(const Array&);
  Array& operator=(Array&&) noexcept;
  ~Array();

 private:
  explicit Array(detail::Handle<Data> h);
  detail::Handle<Data> h_;
  friend class Variant;
};

// An Array whose elements are all of one type (the type is the engine's business; here it documents).
template <class T>
class TypedArray : public Array {
 public:
  TypedArray() = default;
  TypedArray(const Array& a) : Array(a) {}
};

class Dictionary {
 public:
  Dictionary();
  int64_t size() const;
  bool is_empty() const { return size() == 0; }
  bool has(const Variant& key) const;
  Variant get(const Variant& key, const Variant& fallback) const;
  // A key set again keeps its first place.
  void set(const Variant& key, const Variant& value);
  Variant& operator[](const Variant& key);
  const Variant& operator[](const Variant& key) const;
  bool erase(const Variant& key);
  void clear();
  Array keys() const;
  Array values() const;
  const Variant& key_at(int64_t i) const;
  const Variant& value_at(int64_t i) const;
  Dictionary duplicate() const;
  friend bool operator==(const Dictionary& a, const Dictionary& b) { return a.h_.get() == b.h_.get(); }

  zx_obj* obj() const;
  static Dictionary adopt(zx_obj* o);

 public:
  struct Data;
  Dictionary(const Dictionary&);
  Dictionary(Dictionary&&) noexcept;
  Dictionary& operator=(const Dictionary&);
  Dictionary& operator=(Dictionary&&) noexcept;
  ~Dictionary();

 private:
  explicit Dictionary(detail::Handle<Data> h);
  int64_t find(const Variant& key) const;
  detail::Handle<Data> h_;
  friend class Variant;
};

template <class T>
struct PackedTypeOf;
template <> struct PackedTypeOf<uint8_t> { static constexpr zx_variant_type value = ZX_PACKED_BYTE_ARRAY; };
template <> struct PackedTypeOf<int32_t> { static constexpr zx_variant_type value = ZX_PACKED_INT32_ARRAY; };
template <> struct PackedTypeOf<int64_t> { static constexpr zx_variant_type value = ZX_PACKED_INT64_ARRAY; };
template <> struct PackedTypeOf<float> { static constexpr zx_variant_type value = ZX_PACKED_FLOAT32_ARRAY; };
template <> struct PackedTypeOf<double> { static constexpr zx_variant_type value = ZX_PACKED_FLOAT64_ARRAY; };
template <> struct PackedTypeOf<Vector2> { static constexpr zx_variant_type value = ZX_PACKED_VECTOR2_ARRAY; };
template <> struct PackedTypeOf<String> { static constexpr zx_variant_type value = ZX_PACKED_STRING_ARRAY; };

namespace detail {
const zx_obj_ops* packed_ops(uint32_t type);
template <class T>
struct PackedData : Obj {
  std::vector<T> v;
};
template <class T>
PackedData<T>* new_packed() {
  auto* d = new PackedData<T>();
  d->ops = packed_ops(PackedTypeOf<T>::value);
  d->type = PackedTypeOf<T>::value;
  return d;
}
template <class T>
PackedData<T>* clone_packed(const PackedData<T>* src) {
  PackedData<T>* d = new_packed<T>();
  d->v = src->v;
  return d;
}
template <class T>
std::vector<T>& packed_vec(PackedData<T>* d) {
  return d->v;
}
}  // namespace detail

// Packed arrays: contiguous elements, copied on write.
template <class T>
class PackedArray {
 public:
  PackedArray() = default;
  PackedArray(std::initializer_list<T> items) {
    for (const T& v : items) push_back(v);
  }
  int64_t size() const { return h_.get() ? int64_t(detail::packed_vec(h_.get()).size()) : 0; }
  bool is_empty() const { return size() == 0; }
  const T* ptr() const { return h_.get() ? detail::packed_vec(h_.get()).data() : nullptr; }
  T* ptrw() { return mut().data(); }
  void resize(int64_t n) {
    if (n < 0) index_fatal(n, size());
    mut().resize(size_t(n));
  }
  void reserve(int64_t n) { mut().reserve(size_t(n < 0 ? 0 : n)); }
  void push_back(const T& v) { mut().push_back(v); }
  void append(const T& v) { push_back(v); }
  void clear() {
    if (h_.get()) mut().clear();
  }
  const T& operator[](int64_t i) const {
    if (i < 0 || i >= size()) index_fatal(i, size());
    return detail::packed_vec(h_.get())[size_t(i)];
  }
  T get(int64_t i) const { return (*this)[i]; }
  void set(int64_t i, const T& v) {
    if (i < 0 || i >= size()) index_fatal(i, size());
    mut()[size_t(i)] = v;
  }
  const T* begin() const { return ptr(); }
  const T* end() const { return ptr() + size(); }
  friend bool operator==(const PackedArray& a, const PackedArray& b) {
    int64_t n = a.size();
    if (n != b.size()) return false;
    for (int64_t i = 0; i < n; ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }

  zx_obj* obj() const { return h_.get(); }
  static PackedArray adopt(zx_obj* o) {
    PackedArray p;
    p.h_ = detail::Handle<detail::PackedData<T>>(static_cast<detail::PackedData<T>*>(o));
    return p;
  }

 private:
  std::vector<T>& mut() {
    if (!h_.get())
      h_ = detail::Handle<detail::PackedData<T>>(detail::new_packed<T>());
    else if (h_.shared())
      h_ = detail::Handle<detail::PackedData<T>>(detail::clone_packed<T>(h_.get()));
    return detail::packed_vec(h_.get());
  }
  detail::Handle<detail::PackedData<T>> h_;
};

using PackedByteArray = PackedArray<uint8_t>;
using PackedInt32Array = PackedArray<int32_t>;
using PackedInt64Array = PackedArray<int64_t>;
using PackedFloat32Array = PackedArray<float>;
using PackedFloat64Array = PackedArray<double>;
using PackedVector2Array = PackedArray<Vector2>;
using PackedStringArray = PackedArray<String>;

// A value of any engine type; the same 32 bytes as the boundary's zx_variant.
class Variant {
 public:
  enum Type : uint32_t {
    NIL = ZX_NIL,
    BOOL = ZX_BOOL,
    INT = ZX_INT,
    FLOAT = ZX_FLOAT,
    STRING = ZX_STRING,
    VECTOR2 = ZX_VECTOR2,
    RECT2 = ZX_RECT2,
    VECTOR3 = ZX_VECTOR3,
    AABB_TYPE = ZX_AABB,
    COLOR = ZX_COLOR,
    STRING_NAME = ZX_STRING_NAME,
    OBJECT = ZX_OBJECT,
    DICTIONARY = ZX_DICTIONARY,
    ARRAY = ZX_ARRAY,
    PACKED_BYTE_ARRAY = ZX_PACKED_BYTE_ARRAY,
    PACKED_INT32_ARRAY = ZX_PACKED_INT32_ARRAY,
    PACKED_INT64_ARRAY = ZX_PACKED_INT64_ARRAY,
    PACKED_FLOAT32_ARRAY = ZX_PACKED_FLOAT32_ARRAY,
    PACKED_FLOAT64_ARRAY = ZX_PACKED_FLOAT64_ARRAY,
    PACKED_STRING_ARRAY = ZX_PACKED_STRING_ARRAY,
    PACKED_VECTOR2_ARRAY = ZX_PACKED_VECTOR2_ARRAY,
    VARIANT_MAX = ZX_TYPE_COUNT
  };

  Variant() { std::memset(&v_, 0, sizeof v_); }
  Variant(std::nullptr_t) : Variant() {}
  Variant(bool b) : Variant() { set_type(BOOL), v_.u.b = b ? 1 : 0; }
  Variant(int v) : Variant(int64_t(v)) {}
  Variant(unsigned v) : Variant(int64_t(v)) {}
  Variant(long v) : Variant() { set_type(INT), v_.u.i = int64_t(v); }
  Variant(long long v) : Variant() { set_type(INT), v_.u.i = int64_t(v); }
  // Unsigned 64-bit values travel as their two's-complement bits.
  Variant(unsigned long v) : Variant() { set_type(INT), v_.u.i = int64_t(v); }
  Variant(unsigned long long v) : Variant() { set_type(INT), v_.u.i = int64_t(v); }
  Variant(double v) : Variant() { set_type(FLOAT), v_.u.f = v; }
  Variant(float v) : Variant(double(v)) {}
  Variant(const char* s) : Variant(String(s)) {}
  Variant(std::string_view s) : Variant(String(s)) {}
  Variant(const std::string& s) : Variant(String(s)) {}
  Variant(const String& s);
  Variant(const StringName& s);
  Variant(Vector2 p) : Variant() { set_type(VECTOR2), v_.u.v[0] = p.x, v_.u.v[1] = p.y; }
  Variant(Vector3 p) : Variant() { set_type(VECTOR3), v_.u.v[0] = p.x, v_.u.v[1] = p.y, v_.u.v[2] = p.z; }
  Variant(const Rect2& r);
  Variant(const Color& c);
  Variant(const AABB& b);
  Variant(const Array& a);
  Variant(const Dictionary& d);
  template <class T>
  Variant(const PackedArray<T>& p) : Variant() {
    set_type(Type(PackedTypeOf<T>::value));
    v_.u.obj = p.obj();
    detail::retain(v_.u.obj);
  }
  static Variant object(zx_object o) {
    Variant v;
    v.set_type(OBJECT);
    v.v_.u.object = o;
    return v;
  }

  Variant(const Variant& o) : v_(o.v_) {
    if (holds_obj()) detail::retain(v_.u.obj);
  }
  Variant(Variant&& o) noexcept : v_(o.v_) { std::memset(&o.v_, 0, sizeof o.v_); }
  Variant& operator=(const Variant& o) {
    if (this != &o) {
      Variant t(o);
      swap(t);
    }
    return *this;
  }
  Variant& operator=(Variant&& o) noexcept {
    Variant t(std::move(o));
    swap(t);
    return *this;
  }
  ~Variant() {
    if (holds_obj()) detail::release(v_.u.obj);
  }
  void swap(Variant& o) noexcept { std::swap(v_, o.v_); }

  Type get_type() const { return Type(v_.type); }
  static const char* get_type_name(Type t);
  static bool is_object_type(uint32_t t);

  // Plain reads; each expects its own type (the call guard converts before a body sees a value).
  bool as_bool() const { return v_.u.b != 0; }
  int64_t as_int() const { return v_.u.i; }
  double as_float() const { return v_.u.f; }
  Vector2 as_vector2() const { return {v_.u.v[0], v_.u.v[1]}; }
  Vector3 as_vector3() const { return {v_.u.v[0], v_.u.v[1], v_.u.v[2]}; }
  Rect2 as_rect2() const { return {v_.u.v[0], v_.u.v[1], v_.u.v[2], v_.u.v[3]}; }
  Color as_color() const { return {v_.u.v[0], v_.u.v[1], v_.u.v[2], v_.u.v[3]}; }
  AABB as_aabb() const {
    return {{v_.u.v[0], v_.u.v[1], v_.u.v[2]}, {v_.u.v[3], v_.u.v[4], v_.u.v[5]}};
  }
  zx_object as_object() const { return get_type() == OBJECT ? v_.u.object : nullptr; }
  String as_string() const;  // STRING or STRING_NAME
  Array as_array() const;
  Dictionary as_dictionary() const;
  template <class T>
  PackedArray<T> as_packed() const {
    if (get_type() != Type(PackedTypeOf<T>::value) || !v_.u.obj) return {};
    detail::retain(v_.u.obj);
    return PackedArray<T>::adopt(v_.u.obj);
  }

  operator bool() const { return as_bool(); }
  operator int64_t() const { return as_int(); }
  operator double() const { return as_float(); }
  operator String() const { return as_string(); }
  operator Vector2() const { return as_vector2(); }
  operator Array() const { return as_array(); }
  operator Dictionary() const { return as_dictionary(); }

  friend bool operator==(const Variant& a, const Variant& b);
  friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }

  // The boundary form. `from_boundary` copies a value made by either side: our own storage is shared,
  // storage the engine made is read through its operations into storage of our own.
  const zx_variant& raw() const { return v_; }
  static Variant from_boundary(const zx_variant& v);
  // Writes this value into engine-provided storage as a new reference.
  void to_boundary(zx_variant* out) const;

 private:
  void set_type(Type t) { v_.type = t; }
  bool holds_obj() const { return is_object_type(v_.type) && v_.u.obj; }
  zx_variant v_;
};

static_assert(sizeof(Variant) == sizeof(zx_variant));

// Whether an object carries our own operations (as opposed to the engine's).
bool is_native(const zx_obj* o);
// Copies an engine-made object of the given kind into native storage (one new reference).
Variant import_object(const zx_obj* o);

}  // namespace zx
