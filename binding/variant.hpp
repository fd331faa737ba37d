#pragma once
// The engine's value types as the game code sees them. Each is the engine's own value: a block of the
// engine's size, made, copied and destroyed by the engine, so strings and packed arrays behave as values
// (copies share storage until one is written) and arrays and dictionaries as shared references, with the
// engine's own rules (a dictionary keeps its keys in insertion order). Moving a value swaps its bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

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

// The engine's math values are tightly packed 32-bit floats.
static_assert(sizeof(Vector2) == 8 && sizeof(Rect2) == 16 && sizeof(Vector3) == 12 && sizeof(AABB) == 24 &&
              sizeof(Color) == 16);

// An engine object (a node, a resource, a singleton).
using ObjectPtr = void*;

// The engine's numbers of the value types.
struct VariantTypes {
  enum Type : uint32_t {
    NIL = 0,
    BOOL = 1,
    INT = 2,
    FLOAT = 3,
    STRING = 4,
    VECTOR2 = 5,
    RECT2 = 7,
    VECTOR3 = 9,
    AABB_TYPE = 16,
    COLOR = 20,
    STRING_NAME = 21,
    OBJECT = 24,
    DICTIONARY = 27,
    ARRAY = 28,
    PACKED_BYTE_ARRAY = 29,
    PACKED_INT32_ARRAY = 30,
    PACKED_INT64_ARRAY = 31,
    PACKED_FLOAT32_ARRAY = 32,
    PACKED_FLOAT64_ARRAY = 33,
    PACKED_STRING_ARRAY = 34,
    PACKED_VECTOR2_ARRAY = 35,
    VARIANT_MAX = 39
  };
};

class Variant;
class String;
class Dictionary;

// The engine type of each element type an Array can be typed to.
template <class T>
struct ElementTypeOf;
template <> struct ElementTypeOf<bool> { static constexpr uint32_t value = VariantTypes::BOOL; };
template <> struct ElementTypeOf<int64_t> { static constexpr uint32_t value = VariantTypes::INT; };
template <> struct ElementTypeOf<double> { static constexpr uint32_t value = VariantTypes::FLOAT; };
template <> struct ElementTypeOf<String> { static constexpr uint32_t value = VariantTypes::STRING; };
template <> struct ElementTypeOf<Vector2> { static constexpr uint32_t value = VariantTypes::VECTOR2; };
template <> struct ElementTypeOf<Rect2> { static constexpr uint32_t value = VariantTypes::RECT2; };
template <> struct ElementTypeOf<Vector3> { static constexpr uint32_t value = VariantTypes::VECTOR3; };
template <> struct ElementTypeOf<AABB> { static constexpr uint32_t value = VariantTypes::AABB_TYPE; };
template <> struct ElementTypeOf<Color> { static constexpr uint32_t value = VariantTypes::COLOR; };
template <> struct ElementTypeOf<Dictionary> { static constexpr uint32_t value = VariantTypes::DICTIONARY; };

namespace detail {
// Values of the types with a destructor, through the engine: constructor 0, constructor 1, destructor.
// A destructor with no engine connected does nothing (the engine has taken its values with it).
void construct(uint32_t type, void* dst);
void copy_construct(uint32_t type, void* dst, const void* src);
void destroy(uint32_t type, void* p);
// Packed arrays: builtin methods and element access (null out of range).
int64_t packed_size(uint32_t type, const void* p);
void packed_resize(uint32_t type, void* p, int64_t n);
void packed_push_back(uint32_t type, void* p, const void* element);  // the element as a call argument
void packed_clear(uint32_t type, void* p);
void* packed_at(uint32_t type, void* p, int64_t i);  // makes the storage unique first
const void* packed_at_const(uint32_t type, const void* p, int64_t i);
// Variants.
void variant_from(uint32_t type, void* dst, const void* value);
}  // namespace detail

class String {
 public:
  String() { detail::construct(VariantTypes::STRING, b_); }
  String(const char* s) : String(std::string_view(s ? s : "")) {}
  String(std::string_view s);
  String(const std::string& s) : String(std::string_view(s)) {}
  String(const String& o) { detail::copy_construct(VariantTypes::STRING, b_, o.b_); }
  String(String&& o) noexcept : String() { swap(o); }
  String& operator=(const String& o) {
    String t(o);
    swap(t);
    return *this;
  }
  String& operator=(String&& o) noexcept {
    swap(o);
    return *this;
  }
  ~String() { detail::destroy(VariantTypes::STRING, b_); }
  void swap(String& o) noexcept { std::swap(b_, o.b_); }

  std::string utf8() const;
  bool is_empty() const;
  // Length in code points.
  int64_t length() const;
  String& operator+=(std::string_view s);
  String& operator+=(const String& s) { return *this += std::string_view(s.utf8()); }
  String& operator+=(const char* s) { return *this += std::string_view(s); }
  friend String operator+(String a, const String& b) { return a += b; }
  friend bool operator==(const String& a, const String& b) { return a.utf8() == b.utf8(); }
  friend bool operator==(const String& a, const char* b) { return a.utf8() == std::string_view(b); }
  friend bool operator<(const String& a, const String& b) { return a.utf8() < b.utf8(); }

  static String num_int64(int64_t v);

  // The engine's block.
  void* native() { return b_; }
  const void* native() const { return b_; }

 private:
  alignas(8) unsigned char b_[8];
};

class StringName {
 public:
  StringName() { detail::construct(VariantTypes::STRING_NAME, b_); }
  StringName(const char* s) : StringName(std::string_view(s ? s : "")) {}
  StringName(std::string_view s);
  StringName(const String& s);
  StringName(const StringName& o) { detail::copy_construct(VariantTypes::STRING_NAME, b_, o.b_); }
  StringName(StringName&& o) noexcept : StringName() { std::swap(b_, o.b_); }
  StringName& operator=(StringName o) noexcept {
    std::swap(b_, o.b_);
    return *this;
  }
  ~StringName() { detail::destroy(VariantTypes::STRING_NAME, b_); }
  String str() const;
  std::string utf8() const { return str().utf8(); }
  friend bool operator==(const StringName& a, const StringName& b) { return a.utf8() == b.utf8(); }

  void* native() { return b_; }
  const void* native() const { return b_; }

 private:
  alignas(8) unsigned char b_[8];
};

class Array {
 public:
  Array() { detail::construct(VariantTypes::ARRAY, b_); }
  Array(std::initializer_list<Variant> items);
  Array(const Array& o) { detail::copy_construct(VariantTypes::ARRAY, b_, o.b_); }
  Array(Array&& o) noexcept : Array() { std::swap(b_, o.b_); }
  Array& operator=(const Array& o) {
    Array t(o);
    std::swap(b_, t.b_);
    return *this;
  }
  Array& operator=(Array&& o) noexcept {
    std::swap(b_, o.b_);
    return *this;
  }
  ~Array() { detail::destroy(VariantTypes::ARRAY, b_); }
  // A new empty Array that holds only elements of one builtin type (the engine refuses any other).
  static Array typed(uint32_t element_type);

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
  // The same engine storage (copies share it).
  friend bool operator==(const Array& a, const Array& b) { return std::memcmp(a.b_, b.b_, sizeof a.b_) == 0; }

  void* native() { return b_; }
  const void* native() const { return b_; }

 private:
  alignas(8) unsigned char b_[8];
};

// An Array typed to T: the engine knows its element type, checks what is added and tells scripts.
template <class T>
class TypedArray : public Array {
 public:
  TypedArray() : Array(Array::typed(ElementTypeOf<T>::value)) {}
  // Shares an Array the engine already typed to T (an argument of a typed parameter).
  explicit TypedArray(const Array& a) : Array(a) {}
};

class Dictionary {
 public:
  Dictionary() { detail::construct(VariantTypes::DICTIONARY, b_); }
  Dictionary(const Dictionary& o) { detail::copy_construct(VariantTypes::DICTIONARY, b_, o.b_); }
  Dictionary(Dictionary&& o) noexcept : Dictionary() { std::swap(b_, o.b_); }
  Dictionary& operator=(const Dictionary& o) {
    Dictionary t(o);
    std::swap(b_, t.b_);
    return *this;
  }
  Dictionary& operator=(Dictionary&& o) noexcept {
    std::swap(b_, o.b_);
    return *this;
  }
  ~Dictionary() { detail::destroy(VariantTypes::DICTIONARY, b_); }

  int64_t size() const;
  bool is_empty() const { return size() == 0; }
  bool has(const Variant& key) const;
  Variant get(const Variant& key, const Variant& fallback) const;
  // A key set again keeps its first place.
  void set(const Variant& key, const Variant& value);
  Variant& operator[](const Variant& key);
  const Variant& operator[](const Variant& key) const;
  // A text key: the key value is made once per text and kept (views write the same keys every frame).
  template <size_t N>
  Variant& operator[](const char (&key)[N]) {
    return at_text(key, strnlen(key, N));
  }
  template <size_t N>
  const Variant& operator[](const char (&key)[N]) const {
    return at_text_const(key, strnlen(key, N));
  }
  bool erase(const Variant& key);
  void clear();
  Array keys() const;
  // The same engine storage (copies share it).
  friend bool operator==(const Dictionary& a, const Dictionary& b) {
    return std::memcmp(a.b_, b.b_, sizeof a.b_) == 0;
  }

  void* native() { return b_; }
  const void* native() const { return b_; }

 private:
  Variant& at_text(const char* key, size_t len);
  const Variant& at_text_const(const char* key, size_t len) const;
  alignas(8) unsigned char b_[8];
};

// Packed arrays: each element type, its engine type and how one element is passed to the engine's
// push_back (integers as 64-bit, floats as doubles).
template <class T>
struct PackedTypeOf;
template <> struct PackedTypeOf<uint8_t> { static constexpr uint32_t value = VariantTypes::PACKED_BYTE_ARRAY; using Arg = int64_t; };
template <> struct PackedTypeOf<int32_t> { static constexpr uint32_t value = VariantTypes::PACKED_INT32_ARRAY; using Arg = int64_t; };
template <> struct PackedTypeOf<int64_t> { static constexpr uint32_t value = VariantTypes::PACKED_INT64_ARRAY; using Arg = int64_t; };
template <> struct PackedTypeOf<float> { static constexpr uint32_t value = VariantTypes::PACKED_FLOAT32_ARRAY; using Arg = double; };
template <> struct PackedTypeOf<double> { static constexpr uint32_t value = VariantTypes::PACKED_FLOAT64_ARRAY; using Arg = double; };
template <> struct PackedTypeOf<Vector2> { static constexpr uint32_t value = VariantTypes::PACKED_VECTOR2_ARRAY; using Arg = Vector2; };
template <> struct PackedTypeOf<String> { static constexpr uint32_t value = VariantTypes::PACKED_STRING_ARRAY; using Arg = String; };

// Contiguous elements, copied on write by the engine.
template <class T>
class PackedArray {
  static constexpr uint32_t kType = PackedTypeOf<T>::value;

 public:
  PackedArray() { detail::construct(kType, b_); }
  PackedArray(std::initializer_list<T> items) : PackedArray() {
    for (const T& v : items) push_back(v);
  }
  PackedArray(const PackedArray& o) { detail::copy_construct(kType, b_, o.b_); }
  PackedArray(PackedArray&& o) noexcept : PackedArray() { std::swap(b_, o.b_); }
  PackedArray& operator=(const PackedArray& o) {
    PackedArray t(o);
    std::swap(b_, t.b_);
    return *this;
  }
  PackedArray& operator=(PackedArray&& o) noexcept {
    std::swap(b_, o.b_);
    return *this;
  }
  ~PackedArray() { detail::destroy(kType, b_); }

  int64_t size() const { return detail::packed_size(kType, b_); }
  bool is_empty() const { return size() == 0; }
  // Element 0, the others following it; null when empty (the engine has no element 0 to give then).
  const T* ptr() const { return first(size()); }
  T* ptrw() { return is_empty() ? nullptr : static_cast<T*>(detail::packed_at(kType, b_, 0)); }
  void resize(int64_t n) {
    if (n < 0) index_fatal(n, size());
    detail::packed_resize(kType, b_, n);
  }
  void push_back(const T& v) {
    if constexpr (std::is_same_v<T, String>) {
      detail::packed_push_back(kType, b_, v.native());
    } else {
      const typename PackedTypeOf<T>::Arg a = v;
      detail::packed_push_back(kType, b_, &a);
    }
  }
  void append(const T& v) { push_back(v); }
  void clear() { detail::packed_clear(kType, b_); }
  // An index outside the array is a fatal error of ours; the engine is never asked for one.
  const T& operator[](int64_t i) const {
    check(i);
    const void* p = detail::packed_at_const(kType, b_, i);
    if (!p) index_fatal(i, size());
    return *static_cast<const T*>(p);
  }
  T get(int64_t i) const { return (*this)[i]; }
  void set(int64_t i, const T& v) {
    check(i);
    void* p = detail::packed_at(kType, b_, i);
    if (!p) index_fatal(i, size());
    *static_cast<T*>(p) = v;
  }
  const T* begin() const { return ptr(); }
  const T* end() const {
    const int64_t n = size();
    const T* p = first(n);
    return p ? p + n : p;
  }
  friend bool operator==(const PackedArray& a, const PackedArray& b) {
    const int64_t n = a.size();
    if (n != b.size()) return false;
    const T* x = a.first(n);
    const T* y = b.first(n);
    for (int64_t i = 0; i < n; ++i)
      if (!(x[i] == y[i])) return false;
    return true;
  }

  void* native() { return b_; }
  const void* native() const { return b_; }

 private:
  // Element 0 of an array of n elements.
  const T* first(int64_t n) const {
    return n == 0 ? nullptr : static_cast<const T*>(detail::packed_at_const(kType, b_, 0));
  }
  void check(int64_t i) const {
    const int64_t n = size();
    if (i < 0 || i >= n) index_fatal(i, n);
  }
  alignas(8) unsigned char b_[16];
};

using PackedByteArray = PackedArray<uint8_t>;
using PackedInt32Array = PackedArray<int32_t>;
using PackedInt64Array = PackedArray<int64_t>;
using PackedFloat32Array = PackedArray<float>;
using PackedFloat64Array = PackedArray<double>;
using PackedVector2Array = PackedArray<Vector2>;
using PackedStringArray = PackedArray<String>;

// A value of any engine type.
class Variant : public VariantTypes {
 public:
  Variant();
  Variant(std::nullptr_t) : Variant() {}
  Variant(bool b);
  Variant(int v) : Variant(int64_t(v)) {}
  Variant(unsigned v) : Variant(int64_t(v)) {}
  Variant(long v);
  Variant(long long v) : Variant(long(v)) {}
  // Unsigned 64-bit values travel as their two's-complement bits.
  Variant(unsigned long v) : Variant(long(v)) {}
  Variant(unsigned long long v) : Variant(long(v)) {}
  Variant(double v);
  Variant(float v) : Variant(double(v)) {}
  Variant(const char* s) : Variant(String(s)) {}
  Variant(std::string_view s) : Variant(String(s)) {}
  Variant(const std::string& s) : Variant(String(s)) {}
  Variant(const String& s) { detail::variant_from(STRING, b_, s.native()); }
  Variant(const StringName& s) { detail::variant_from(STRING_NAME, b_, s.native()); }
  Variant(Vector2 p) { detail::variant_from(VECTOR2, b_, &p); }
  Variant(Vector3 p) { detail::variant_from(VECTOR3, b_, &p); }
  Variant(const Rect2& r) { detail::variant_from(RECT2, b_, &r); }
  Variant(const Color& c) { detail::variant_from(COLOR, b_, &c); }
  Variant(const AABB& b) { detail::variant_from(AABB_TYPE, b_, &b); }
  Variant(const Array& a) { detail::variant_from(ARRAY, b_, a.native()); }
  Variant(const Dictionary& d) { detail::variant_from(DICTIONARY, b_, d.native()); }
  template <class T>
  Variant(const PackedArray<T>& p) {
    detail::variant_from(PackedTypeOf<T>::value, b_, p.native());
  }
  static Variant object(ObjectPtr o);

  Variant(const Variant& o);
  Variant(Variant&& o) noexcept : Variant() { swap(o); }
  Variant& operator=(const Variant& o) {
    if (this != &o) {
      Variant t(o);
      swap(t);
    }
    return *this;
  }
  Variant& operator=(Variant&& o) noexcept {
    swap(o);
    return *this;
  }
  ~Variant();
  void swap(Variant& o) noexcept { std::swap(b_, o.b_); }

  Type get_type() const;
  static const char* get_type_name(Type t);

  // Plain reads; each gives the empty value of its type for a Variant of another type (the call guard
  // converts before a body sees a value).
  bool as_bool() const;
  int64_t as_int() const;
  double as_float() const;
  Vector2 as_vector2() const;
  Vector3 as_vector3() const;
  Rect2 as_rect2() const;
  Color as_color() const;
  AABB as_aabb() const;
  ObjectPtr as_object() const;
  String as_string() const;  // STRING or STRING_NAME
  Array as_array() const;
  Dictionary as_dictionary() const;
  template <class T>
  PackedArray<T> as_packed() const {
    PackedArray<T> p;
    read(PackedTypeOf<T>::value, p.native());
    return p;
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

  void* native() { return b_; }
  const void* native() const { return b_; }

 private:
  // Writes the value into `out` (constructed storage of its type) when the Variant is of type `t`.
  bool read(uint32_t t, void* out) const;
  alignas(8) unsigned char b_[24];
};

// The engine's sizes (x86_64, 32-bit reals).
static_assert(sizeof(String) == 8 && sizeof(StringName) == 8 && sizeof(Array) == 8 && sizeof(Dictionary) == 8);
static_assert(sizeof(PackedByteArray) == 16 && sizeof(PackedInt32Array) == 16 && sizeof(PackedInt64Array) == 16 &&
              sizeof(PackedFloat32Array) == 16 && sizeof(PackedFloat64Array) == 16 &&
              sizeof(PackedVector2Array) == 16 && sizeof(PackedStringArray) == 16);
static_assert(sizeof(Variant) == 24);
static_assert(sizeof(TypedArray<Rect2>) == 8);

}  // namespace zx
